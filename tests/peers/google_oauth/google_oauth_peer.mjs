#!/usr/bin/env node
// Test double of Google's OAuth 2.0 endpoints for installed apps, on loopback.
//
//   node google_oauth_peer.mjs [--port N] [--client-id ID] [--client-secret SECRET]
//                              [--mode approve|deny|no_id_token|wrong_state]
//
// --port 0 (the default) takes an ephemeral port; the peer prints "listening on 127.0.0.1:PORT".
//
// GET  /o/oauth2/v2/auth  checks client_id, a loopback http redirect_uri, response_type=code, the
//                         scopes openid/profile/email and an S256 code_challenge, then redirects
//                         (302) to redirect_uri with code+state (approve, no_id_token), with
//                         error=access_denied+state (deny) or with code and another state (wrong_state).
// POST /token             grant_type=authorization_code: checks the client secret as Google does for
//                         a desktop client (missing or empty: 400 invalid_request "client_secret is
//                         missing."; wrong: 401 invalid_client "Unauthorized"; the code stays
//                         usable), then the code, redirect_uri, client_id and that
//                         SHA-256(code_verifier) matches the challenge; answers
//                         {access_token, expires_in, token_type, scope, id_token} (no id_token in
//                         mode no_id_token). The ID token is an unsigned JWT for the one account:
//                         sub 100000000000000000001, email collector@gmail.test.
//
// Test controls: POST /_control/mode {"mode":"..."}; GET /_control/stats -> {authorizations, tokenRequests,
// lastAuthorization: {query params}, lastTokenError: {status, error, error_description} or null}.
import crypto from 'node:crypto';
import http from 'node:http';

import { b64url, option } from '../common/peer_options.mjs';

const port = Number(option('port', '0'));
const clientId = option('client-id', '000000000000-devlocal.apps.googleusercontent.com');
const clientSecret = option('client-secret', 'devlocal-client-secret');
let mode = option('mode', 'approve');

const codes = new Map();  // code -> {challenge, redirectUri, clientId, mode}
const stats = { authorizations: 0, tokenRequests: 0, lastAuthorization: null, lastTokenError: null };


function idToken() {
  const now = Math.floor(Date.now() / 1000);
  const claims = {
    iss: 'https://accounts.google.com', aud: clientId, azp: clientId, sub: '100000000000000000001',
    email: 'collector@gmail.test', email_verified: true, name: 'Test Collector', iat: now, exp: now + 3600,
  };
  return `${b64url({ alg: 'none', typ: 'JWT' })}.${b64url(claims)}.`;
}

function send(res, status, body, headers = {}) {
  const text = typeof body === 'string' ? body : JSON.stringify(body);
  res.writeHead(status, { 'content-type': 'application/json', 'content-length': Buffer.byteLength(text), ...headers });
  res.end(text);
}

function isLoopbackRedirect(uri) {
  try {
    const u = new URL(uri);
    return u.protocol === 'http:' && (u.hostname === '127.0.0.1' || u.hostname === '[::1]') && u.port !== '';
  } catch {
    return false;
  }
}

function authorize(res, q) {
  stats.authorizations += 1;
  stats.lastAuthorization = Object.fromEntries(q.entries());
  const scopes = (q.get('scope') ?? '').split(' ');
  const redirectUri = q.get('redirect_uri') ?? '';
  if (q.get('client_id') !== clientId) return send(res, 400, 'invalid client_id', { 'content-type': 'text/plain' });
  if (!isLoopbackRedirect(redirectUri)) return send(res, 400, 'invalid redirect_uri', { 'content-type': 'text/plain' });
  if (q.get('response_type') !== 'code' || q.get('code_challenge_method') !== 'S256' || !q.get('code_challenge')
      || !q.get('state') || !['openid', 'profile', 'email'].every((s) => scopes.includes(s)))
    return send(res, 400, 'invalid authorization request', { 'content-type': 'text/plain' });

  const target = new URL(redirectUri);
  if (mode === 'deny') {
    target.searchParams.set('error', 'access_denied');
    target.searchParams.set('state', q.get('state'));
  } else {
    const code = crypto.randomBytes(16).toString('base64url');
    codes.set(code, { challenge: q.get('code_challenge'), redirectUri, clientId: q.get('client_id'), mode });
    target.searchParams.set('code', code);
    target.searchParams.set('state', mode === 'wrong_state' ? `${q.get('state')}x` : q.get('state'));
  }
  res.writeHead(302, { location: target.toString(), 'content-length': 0 });
  res.end();
}

function refuse(res, status, body) {
  stats.lastTokenError = { status, ...body };
  return send(res, status, body);
}

function token(res, form) {
  stats.tokenRequests += 1;
  stats.lastTokenError = null;
  if (form.get('grant_type') !== 'authorization_code') return refuse(res, 400, { error: 'unsupported_grant_type' });
  // The client authenticates before its code is looked at, so a refusal leaves the code unused.
  if (!form.get('client_secret'))
    return refuse(res, 400, { error: 'invalid_request', error_description: 'client_secret is missing.' });
  if (form.get('client_secret') !== clientSecret)
    return refuse(res, 401, { error: 'invalid_client', error_description: 'Unauthorized' });
  const grant = codes.get(form.get('code'));
  codes.delete(form.get('code'));
  if (!grant || grant.redirectUri !== form.get('redirect_uri') || grant.clientId !== form.get('client_id'))
    return refuse(res, 400, { error: 'invalid_grant', error_description: 'Bad code, redirect_uri or client_id' });
  const verifier = form.get('code_verifier') ?? '';
  const challenge = crypto.createHash('sha256').update(verifier).digest('base64url');
  if (verifier.length < 43 || challenge !== grant.challenge)
    return refuse(res, 400, { error: 'invalid_grant', error_description: 'code_verifier does not match' });
  const answer = {
    access_token: crypto.randomBytes(24).toString('base64url'), expires_in: 3599, token_type: 'Bearer',
    scope: 'openid https://www.googleapis.com/auth/userinfo.profile https://www.googleapis.com/auth/userinfo.email',
  };
  if (grant.mode !== 'no_id_token') answer.id_token = idToken();
  send(res, 200, answer);
}

const server = http.createServer((req, res) => {
  let raw = '';
  req.setEncoding('utf8');
  req.on('data', (chunk) => { raw += chunk; });
  req.on('end', () => {
    const url = new URL(req.url, 'http://localhost');
    if (url.pathname === '/o/oauth2/v2/auth' && req.method === 'GET') return authorize(res, url.searchParams);
    if (url.pathname === '/token' && req.method === 'POST') return token(res, new URLSearchParams(raw));
    if (url.pathname === '/_control/mode' && req.method === 'POST') {
      mode = JSON.parse(raw).mode;
      return send(res, 204, '');
    }
    if (url.pathname === '/_control/stats' && req.method === 'GET') return send(res, 200, stats);
    send(res, 404, { error: 'not_found' });
  });
});

server.listen(port, '127.0.0.1', () => {
  console.log(`[google-oauth-peer] listening on 127.0.0.1:${server.address().port}`);
});
process.on('SIGTERM', () => server.close(() => process.exit(0)));
