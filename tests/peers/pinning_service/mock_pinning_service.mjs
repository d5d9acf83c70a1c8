#!/usr/bin/env node
// Runs mock-ipfs-pinning-service (npm, installed in tools/ by scripts/install-deps.sh) on loopback:
// an implementation of the Pinning Service API nobody here wrote.
//
//   node mock_pinning_service.mjs [--port 0] [--token T]
//
// Prints "[mock-pinning-service] listening on 127.0.0.1:PORT"; exits with 3 and "package missing"
// on stderr when the package is not installed.
import http from 'node:http';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { option } from '../common/peer_options.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, '../../../tools/package.json'));

let mock;
try {
  mock = require('mock-ipfs-pinning-service');
} catch {
  console.error('package missing: mock-ipfs-pinning-service (run make deps)');
  process.exit(3);
}

const port = Number(option('port', '0'));
const token = option('token', 'secret-token');
const app = await mock.setup({ token, loglevel: 'error' });
const server = http.createServer(app);
server.listen(port, '127.0.0.1', () => {
  console.log(`[mock-pinning-service] listening on 127.0.0.1:${server.address().port}`);
});
