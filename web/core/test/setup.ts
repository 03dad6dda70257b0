import * as matchers from '@testing-library/jest-dom/matchers';
import { cleanup } from '@testing-library/react';
import { afterEach, expect } from 'vitest';

// jest-dom's own vitest entry imports `vitest` from the workspace root, where
// the package is not installed; extending here uses this package's copy.
expect.extend(matchers);

// Tests import from vitest explicitly (no globals), so Testing Library's
// automatic clean-up is not registered.
afterEach(() => {
  cleanup();
});
