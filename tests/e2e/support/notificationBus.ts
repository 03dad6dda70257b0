// A private session bus with a stand-in notification server (python-dbusmock),
// so what the shell posts is read from the bus itself.
import { spawn, spawnSync, type ChildProcess } from 'node:child_process';

import { eventually } from './eventually';

const python = '/usr/bin/python3'; // the one with the D-Bus bindings

// A private session bus, so the stand-in notification server is the only one.
export async function startBus(): Promise<{ address: string; process: ChildProcess }> {
  const bus = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], { stdio: ['ignore', 'pipe', 'inherit'] });
  const address = await new Promise<string>((resolve, reject) => {
    let text = '';
    bus.stdout!.on('data', (chunk) => {
      text += String(chunk);
      if (text.includes('\n')) resolve(text.trim());
    });
    bus.once('exit', () => reject(new Error('dbus-daemon ended')));
  });
  return { address, process: bus };
}

// Talks to the stand-in server's mock interface; prints JSON.
const mockTool = `
import dbus, json, sys
def plain(v):
    if isinstance(v, (dbus.Array, list, tuple, dbus.Struct)): return [plain(x) for x in v]
    if isinstance(v, (dbus.Dictionary, dict)): return {str(k): plain(x) for k, x in v.items()}
    if isinstance(v, dbus.Boolean): return bool(v)
    if isinstance(v, (int, dbus.UInt32, dbus.Int32, dbus.UInt64, dbus.Int64, dbus.Byte)): return int(v)
    return str(v)
bus = dbus.SessionBus()
if sys.argv[1] == 'owned':
    # Asking the server itself would start whatever server the bus can activate.
    print(json.dumps(bool(bus.name_has_owner('org.freedesktop.Notifications'))))
    sys.exit(0)
mock = dbus.Interface(bus.get_object('org.freedesktop.Notifications', '/org/freedesktop/Notifications'),
                      'org.freedesktop.DBus.Mock')
if sys.argv[1] == 'calls':
    print(json.dumps([[str(c[1]), plain(c[2])] for c in mock.GetCalls()]))
else:
    mock.EmitSignal('org.freedesktop.Notifications', 'ActionInvoked', 'us', [dbus.UInt32(int(sys.argv[2])), sys.argv[3]])
    print('null')
`;

export function mock(address: string, ...args: string[]): any {
  const run = spawnSync(python, ['-c', mockTool, ...args], {
    env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: address },
    encoding: 'utf8',
  });
  if (run.status !== 0) throw new Error(`mock tool failed: ${run.stderr}`);
  return JSON.parse(run.stdout);
}

/** The notification server on the bus, once it owns its name. */
export async function startNotificationServer(address: string): Promise<ChildProcess> {
  const server = spawn(
    python,
    ['-m', 'dbusmock', '--template', 'notification_daemon', '-p', JSON.stringify({ capabilities: 'body body-markup actions' })],
    { env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: address }, stdio: 'ignore' },
  );
  await eventually(() => mock(address, 'owned') === true, 'the notification server', { timeoutMs: 10_000 });
  return server;
}

/** The Notify calls the server received: [app name, id, icon, summary, body, actions, hints, timeout]. */
export function notifyCalls(address: string): unknown[][] {
  return (mock(address, 'calls') as [string, unknown[]][]).filter(([method]) => method === 'Notify').map(([, args]) => args);
}
