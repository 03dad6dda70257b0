import { startLocalService } from './server.js';
import { settingsFromEnv } from './settings.js';

function usage(): never {
  console.error('usage: npm start --workspace local-service [-- --port N] [--host ADDRESS]');
  process.exit(2);
}

function parseArgs(argv: string[]): { port?: number; host?: string } {
  const options: { port?: number; host?: string } = {};
  for (let i = 0; i < argv.length; i += 1) {
    const arg = argv[i]!;
    const [name, inline] = arg.includes('=') ? arg.split(/=(.*)/s, 2) : [arg, undefined];
    const value = () => inline ?? argv[++i] ?? usage();
    if (name === '--port') {
      const port = Number(value());
      if (!Number.isInteger(port) || port < 0 || port > 65535) usage();
      options.port = port;
    } else if (name === '--host') {
      options.host = value();
    } else if (name === '--help' || name === '-h') {
      usage();
    } else {
      console.error(`unknown argument: ${arg}`);
      usage();
    }
  }
  return options;
}

// Voice works against the built-in media server unless QUORVEL_LOCAL_SERVICE_MEDIA=0.
const settings = { ...settingsFromEnv(), media: process.env.QUORVEL_LOCAL_SERVICE_MEDIA !== '0', ...parseArgs(process.argv.slice(2)) };
const service = await startLocalService(settings);
console.log(`Quorvel local service on ${service.origin} (API ${service.origin}/api, control ${service.origin}/__test__/)`);
if (service.media) console.log(`Voice media server on ws://${service.origin.slice('http://'.length)}/rtc`);

let stopping = false;
for (const signal of ['SIGINT', 'SIGTERM'] as const) {
  process.on(signal, () => {
    if (stopping) return;
    stopping = true;
    void service.stop().then(() => process.exit(0));
  });
}
