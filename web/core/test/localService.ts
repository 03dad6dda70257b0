import { startLocalService } from '@quorvel/local-service';
import type { LoggedRequest, RunningService } from '@quorvel/local-service';
import { vi } from 'vitest';
import { bindServices } from '../services';
import { MemoryStorage } from './memoryStorage';

interface ClientHarness {
  service: RunningService;
  /** The late-bound services, as spies. */
  services: {
    leaveVoiceChannel: ReturnType<typeof vi.fn<() => Promise<void>>>;
    stopSignalR: ReturnType<typeof vi.fn<() => Promise<void>>>;
    restartSignalR: ReturnType<typeof vi.fn<() => Promise<void>>>;
    reloadPage: ReturnType<typeof vi.fn<() => void>>;
  };
  /** Requests of the service's log with this method and raw path. */
  requests(method: string, path: string): LoggedRequest[];
  /** Fresh storage, a reset service and fresh spies. */
  reset(): void;
  stop(): Promise<void>;
}

/**
 * Starts the local service on a free port and points the client at it. Call it
 * before the client's modules are imported (import them dynamically after it),
 * since the API origin is read when the configuration module loads.
 */
export async function startClientHarness(): Promise<ClientHarness> {
  const service = await startLocalService();
  vi.stubEnv('VITE_API_ORIGIN', service.origin);
  const services = {
    leaveVoiceChannel: vi.fn(async () => {}),
    stopSignalR: vi.fn(async () => {}),
    restartSignalR: vi.fn(async () => {}),
    reloadPage: vi.fn(() => {}),
  };
  const install = () => {
    vi.stubGlobal('localStorage', new MemoryStorage());
    vi.stubGlobal('sessionStorage', new MemoryStorage());
  };
  // Code that reaches storage through `window` finds the same objects.
  vi.stubGlobal('window', {
    get localStorage() {
      return globalThis.localStorage;
    },
    get sessionStorage() {
      return globalThis.sessionStorage;
    },
  });
  install();
  const unbind = bindServices(services);
  return {
    service,
    services,
    requests: (method, path) => service.control.requests({ method, path }),
    reset: () => {
      install();
      service.control.reset();
      for (const spy of Object.values(services)) spy.mockClear();
    },
    stop: async () => {
      unbind();
      vi.unstubAllGlobals();
      vi.unstubAllEnvs();
      await service.stop();
    },
  };
}
