#!/usr/bin/env node
// Test double of the platform REST API (/auth/login, /auth/google) on loopback.
//
//   node platform_api_peer.mjs [--port N] [--project ID] [--google-client-id ID]
//
// --port 0 (the default) takes an ephemeral port; the peer prints "listening on 127.0.0.1:PORT".
// It mints unsigned custom tokens (JWT, alg "none") that the Firebase Auth emulator accepts.
//
// Accounts (email / password -> uid):
//   demo@kolvex.test       / kolvex-demo       -> demo-collector
//   collector@kolvex.test  / pins-and-sets     -> collector-0002
// Google accounts (ID token "sub" -> uid), for ID tokens issued by the Google OAuth peer:
//   100000000000000000001 (collector@gmail.test) -> google-collector
//
// Test controls (never part of the real API):
//   POST /_control/script   {"status":N,"body":"raw text","contentType":"..."}: the next /auth/*
//                           request is answered with exactly that (queued, one per request)
//   GET  /_control/requests the /auth/* requests received so far: [{path, fandom, body}]
//   POST /_control/reset    forget scripted answers and recorded requests
import http from 'node:http';

import { b64url, option } from '../common/peer_options.mjs';

const port = Number(option('port', '0'));
const project = option('project', 'kolvex-prod-4b6e');
const googleClientId = option('google-client-id', '');

const accounts = new Map([
  ['demo@kolvex.test', { password: 'kolvex-demo', uid: 'demo-collector' }],
  ['collector@kolvex.test', { password: 'pins-and-sets', uid: 'collector-0002' }],
]);
const googleAccounts = new Map([['100000000000000000001', 'google-collector']]);

const scripted = [];
let requests = [];


function customToken(uid) {
  const now = Math.floor(Date.now() / 1000);
  const serviceAccount = `firebase-adminsdk@${project}.iam.gserviceaccount.com`;
  const claims = {
    uid,
    iss: serviceAccount,
    sub: serviceAccount,
    aud: 'https://identitytoolkit.googleapis.com/google.identity.identitytoolkit.v1.IdentityToolkit',
    iat: now,
    exp: now + 3600,
  };
  return `${b64url({ alg: 'none', typ: 'JWT' })}.${b64url(claims)}.`;
}

function decodeJwt(token) {
  if (typeof token !== 'string') return null;
  const parts = token.split('.');
  if (parts.length !== 3) return null;
  try {
    return JSON.parse(Buffer.from(parts[1], 'base64url').toString('utf8'));
  } catch {
    return null;
  }
}

function send(res, status, body, contentType = 'application/json') {
  const text = typeof body === 'string' ? body : JSON.stringify(body);
  res.writeHead(status, { 'content-type': contentType, 'content-length': Buffer.byteLength(text) });
  res.end(text);
}

function login(body) {
  const account = accounts.get(body.email);
  if (!account || typeof body.password !== 'string' || body.password !== account.password)
    return [401, { code: 401, message: 'Invalid credentials' }];
  return [200, { token: customToken(account.uid) }];
}

function google(body) {
  if (typeof body.createIfNeeded !== 'boolean')
    return [400, { code: 400, message: 'createIfNeeded must be a boolean' }];
  const claims = decodeJwt(body.identityToken);
  const now = Math.floor(Date.now() / 1000);
  if (!claims || claims.iss !== 'https://accounts.google.com' || typeof claims.exp !== 'number' || claims.exp < now
      || (googleClientId && claims.aud !== googleClientId))
    return [401, { code: 401, message: 'Invalid Google ID token' }];
  const uid = googleAccounts.get(claims.sub);
  if (!uid) return [404, { code: 404, message: 'No Kolvex account for this Google account' }];
  return [200, { token: customToken(uid) }];
}

const server = http.createServer((req, res) => {
  let raw = '';
  req.setEncoding('utf8');
  req.on('data', (chunk) => { raw += chunk; });
  req.on('end', () => {
    const path = new URL(req.url, 'http://localhost').pathname;
    if (path === '/_control/script' && req.method === 'POST') {
      scripted.push(JSON.parse(raw));
      return send(res, 204, '');
    }
    if (path === '/_control/requests' && req.method === 'GET') return send(res, 200, requests);
    if (path === '/_control/reset' && req.method === 'POST') {
      scripted.length = 0;
      requests = [];
      return send(res, 204, '');
    }
    if (!path.startsWith('/auth/')) return send(res, 404, { code: 404, message: 'Not found' });
    if (req.method !== 'POST') return send(res, 405, { code: 405, message: 'Method not allowed' });

    let body = null;
    try {
      body = JSON.parse(raw);
    } catch {
      body = null;
    }
    requests.push({ path, fandom: req.headers['x-kolvex-fandom'] ?? null,
                    contentType: req.headers['content-type'] ?? null, body });
    if (scripted.length) {
      const next = scripted.shift();
      return send(res, next.status, next.body ?? '', next.contentType ?? 'application/json');
    }
    if (body === null || typeof body !== 'object' || Array.isArray(body))
      return send(res, 400, { code: 400, message: 'Body must be a JSON object' });
    if (path === '/auth/login') return send(res, ...login(body));
    if (path === '/auth/google') return send(res, ...google(body));
    return send(res, 404, { code: 404, message: 'Not found' });
  });
});

server.listen(port, '127.0.0.1', () => {
  console.log(`[platform-api-peer] listening on 127.0.0.1:${server.address().port}`);
});
process.on('SIGTERM', () => server.close(() => process.exit(0)));
