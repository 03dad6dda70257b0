// Signing in on the real shell's page, which the tests drive over its DevTools
// socket with scripts (there is no browser driver inside the shell).
import type { Shell } from './shell';

/** A page script that types into a React-controlled input the way a keyboard would. */
export const fillScript = (selector: string, value: string) => `(() => {
  const input = document.querySelector(${JSON.stringify(selector)});
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, ${JSON.stringify(value)});
  input.dispatchEvent(new Event('input', { bubbles: true }));
})()`;

/** Waits until the shell's page shows the sign-in form. */
export async function waitForSignInForm(shell: Shell, description = 'the sign-in form'): Promise<void> {
  await shell.page.waitFor(`document.querySelector('.auth-layout form input[type=password]') !== null`, { description, timeoutMs: 30_000 });
}

/** Fills the sign-in form already on the shell's page and submits it. */
export async function submitShellSignIn(shell: Shell, credentials: { identifier: string; password: string }): Promise<void> {
  await shell.page.evaluate(fillScript('.auth-layout form input:not([type=password])', credentials.identifier));
  await shell.page.evaluate(fillScript('.auth-layout form input[type=password]', credentials.password));
  await shell.page.evaluate(`document.querySelector('.auth-layout form button[type=submit]').click()`);
}

/** Waits for the sign-in form, then signs in with the credentials. */
export async function signInInShell(shell: Shell, credentials: { identifier: string; password: string }): Promise<void> {
  await waitForSignInForm(shell);
  await submitShellSignIn(shell, credentials);
}
