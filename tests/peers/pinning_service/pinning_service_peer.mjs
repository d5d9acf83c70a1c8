#!/usr/bin/env node
// Strict test double of a remote pinning service (the open Pinning Service API) on loopback, with
// what real services do and a lax mock does not:
// - a pin request moves queued -> pinning -> pinned over time (--queued-ms, --pinning-ms), or to
//   failed with a reason (info.status_details) for a CID told to fail;
// - every POST /pins gets a new request id, even for a CID already requested;
// - requests are validated as the API's schema says, refusals are Failure bodies
//   {"error": {"reason", "details"}};
// - GET /pins: status defaults to pinned only, cid takes 1..10 CIDs, limit 1..1000 (default 10),
//   count is the total of matches, results newest first, before/after filter on created;
// - 401 without the bearer token; 429 with Retry-After, 5xx, broken answers when told to;
// - INVALID_ORIGINS for origins it cannot dial when told to (--reject-origins private|any);
// - cluster mode (--mode cluster): request id = CID, one request per CID, lists not paged
//   (count = results), and the token comes from POST /token with basic-auth credentials.
// It records every request (with the origins it was given) for the tests to read.
//
//   node pinning_service_peer.mjs [--port 0] [--token T] [--mode service|cluster]
//        [--user U --password P] [--queued-ms 300] [--pinning-ms 300] [--reject-origins none]
//
// Test controls (never part of the API):
//   POST /_control/faults  [{"status":429,"retryAfter":"1","count":3,"method":"GET","kind":"..."}]
//        queued answers for the next matching requests; kind: "html" (200 text/html), "broken"
//        (200 JSON without the required fields), "wrong-types", "huge" (10 MB), "slow" (does the
//        work, then answers after delayMs), else the status with a Failure body
//   POST /_control/fail    {"cid": "...", "reason": "..."}: that CID's requests end failed
//                          (reason null: no longer)
//   POST /_control/forget  the service forgets every request id it gave (their pins are gone)
//   POST /_control/reject-origins {"mode": "none"|"private"|"any"}
//   GET  /_control/requests  [{method, path, query, origins, status}]
//   GET  /_control/pins      every pin request the service holds
//   POST /_control/reset     forget faults and recorded requests
import http from 'node:http';
import crypto from 'node:crypto';

import { option } from '../common/peer_options.mjs';

const port = Number(option('port', '0'));
const mode = option('mode', 'service');
const cluster = mode === 'cluster';
const user = option('user', 'collector');
const password = option('password', 'cluster-secret');
let token = option('token', cluster ? '' : 'secret-token');
const queuedMs = Number(option('queued-ms', '300'));
const pinningMs = Number(option('pinning-ms', '300'));
let rejectOrigins = option('reject-origins', 'none');

const pins = new Map();  // requestid -> record
let faults = [];
let requests = [];
const failing = new Map();  // cid -> reason
let lastCreated = 0;
const clusterTokens = new Set();

const STATUSES = ['queued', 'pinning', 'pinned', 'failed'];
const CID = /^(Qm[1-9A-HJ-NP-Za-km-z]{44}|b[a-z2-7]{20,}|z[1-9A-HJ-NP-Za-km-z]{20,}|f[0-9a-f]{20,})$/;

function failure(status, reason, details) {
  return [status, { error: details === undefined ? { reason } : { reason, details } }];
}

// A created time strictly later than the last one: pagination by created needs unique values.
function createdNow() {
  lastCreated = Math.max(Date.now(), lastCreated + 1);
  return lastCreated;
}

function statusOf(record) {
  const age = Date.now() - record.createdMs;
  if (age < queuedMs) return 'queued';
  if (age < queuedMs + pinningMs) return 'pinning';
  return failing.has(record.pin.cid) ? 'failed' : 'pinned';
}

function view(record) {
  const status = statusOf(record);
  const out = {
    requestid: record.requestid,
    status,
    created: new Date(record.createdMs).toISOString(),
    pin: record.pin,
    delegates: ['/ip4/203.0.113.7/tcp/4001/p2p/12D3KooWPinningServiceDoubleDelegate'],
  };
  if (status === 'failed') out.info = { status_details: failing.get(record.pin.cid) };
  else if (cluster) out.info = { source: 'IPFS cluster API' };
  return out;
}

function privateAddress(addr) {
  return /^\/ip4\/(127\.|10\.|192\.168\.|169\.254\.|172\.(1[6-9]|2\d|3[01])\.|100\.(6[4-9]|[7-9]\d|1[01]\d|12[0-7])\.)/.test(addr)
    || /^\/ip6\/(::1|fe80:|f[cd][0-9a-f]{2}:)/i.test(addr);
}

function validatePin(body) {
  if (body === null || typeof body !== 'object' || Array.isArray(body))
    return failure(400, 'BAD_REQUEST', 'the body must be a Pin object');
  if (typeof body.cid !== 'string' || !CID.test(body.cid))
    return failure(400, 'BAD_REQUEST', 'cid is missing or not a CID');
  if (body.name !== undefined && (typeof body.name !== 'string' || body.name.length > 255))
    return failure(400, 'BAD_REQUEST', 'name must be a text of at most 255 characters');
  if (body.origins !== undefined) {
    const o = body.origins;
    if (!Array.isArray(o) || o.length > 20 || new Set(o).size !== o.length
        || o.some((a) => typeof a !== 'string' || !a.startsWith('/')))
      return failure(400, 'BAD_REQUEST', 'origins must be at most 20 distinct multiaddrs');
    if (o.length > 0 && (rejectOrigins === 'any' || (rejectOrigins === 'private' && o.some(privateAddress))))
      return failure(400, 'INVALID_ORIGINS', 'origins cannot be dialed from the service');
  }
  if (body.meta !== undefined) {
    const m = body.meta;
    if (m === null || typeof m !== 'object' || Array.isArray(m) || Object.values(m).some((v) => typeof v !== 'string'))
      return failure(400, 'BAD_REQUEST', 'meta must map texts to texts');
  }
  const known = new Set(['cid', 'name', 'origins', 'meta']);
  const extra = Object.keys(body).find((k) => !known.has(k));
  if (extra) return failure(400, 'BAD_REQUEST', `unknown field ${extra}`);
  return null;
}

function addPin(body) {
  const refusal = validatePin(body);
  if (refusal) return refusal;
  const pin = { cid: body.cid };
  if (body.name !== undefined) pin.name = body.name;
  if (body.origins !== undefined) pin.origins = body.origins;
  if (body.meta !== undefined) pin.meta = body.meta;
  if (cluster && pins.has(body.cid)) {
    const record = pins.get(body.cid);
    record.pin = pin;
    return [202, view(record)];
  }
  const record = { requestid: cluster ? body.cid : crypto.randomUUID(), createdMs: createdNow(), pin };
  pins.set(record.requestid, record);
  return [202, view(record)];
}

function parseDate(text) {
  const ms = Date.parse(text);
  return /^\d{4}-\d{2}-\d{2}T/.test(text) && !Number.isNaN(ms) ? ms : null;
}

function listPins(query) {
  for (const key of query.keys())
    if (!['cid', 'name', 'match', 'status', 'before', 'after', 'limit', 'meta'].includes(key))
      return failure(400, 'BAD_REQUEST', `unknown parameter ${key}`);
  const limitText = query.get('limit');
  const limit = limitText === null ? 10 : Number(limitText);
  if (!/^\d+$/.test(limitText ?? '10') || limit < 1 || limit > 1000)
    return failure(400, 'BAD_REQUEST', 'limit must be an integer from 1 to 1000');
  let cids = null;
  if (query.has('cid')) {
    cids = query.get('cid').split(',');
    if (cids.length < 1 || cids.length > 10 || cids.some((c) => !CID.test(c)))
      return failure(400, 'BAD_REQUEST', 'cid takes 1 to 10 CIDs');
  }
  const statuses = (query.get('status') ?? 'pinned').split(',');
  if (statuses.some((s) => !STATUSES.includes(s)))
    return failure(400, 'BAD_REQUEST', 'status takes queued, pinning, pinned, failed');
  let before = null;
  let after = null;
  if (query.has('before') && (before = parseDate(query.get('before'))) === null)
    return failure(400, 'BAD_REQUEST', 'before is not an ISO 8601 date-time');
  if (query.has('after') && (after = parseDate(query.get('after'))) === null)
    return failure(400, 'BAD_REQUEST', 'after is not an ISO 8601 date-time');
  const name = query.get('name');
  const matches = [...pins.values()]
    .filter((r) => cids === null || cids.includes(r.pin.cid))
    .filter((r) => statuses.includes(statusOf(r)))
    .filter((r) => name === null || r.pin.name === name)
    .filter((r) => (cluster || before === null || r.createdMs < before) && (cluster || after === null || r.createdMs > after))
    .sort((a, b) => b.createdMs - a.createdMs);
  const results = matches.slice(0, limit).map(view);
  return [200, { count: cluster ? results.length : matches.length, results }];
}

function pinById(method, id, body) {
  if (cluster && !CID.test(id)) return failure(400, 'BAD_REQUEST', 'error decoding requestID');
  const record = pins.get(id);
  if (!record) return failure(404, 'NOT_FOUND', 'The specified resource was not found');
  if (method === 'GET') return [200, view(record)];
  if (method === 'DELETE') {
    pins.delete(id);
    return [202, null];
  }
  if (method === 'POST') {  // replace
    const refusal = validatePin(body);
    if (refusal) return refusal;
    pins.delete(id);
    return addPin(body);
  }
  return failure(405, 'METHOD_NOT_ALLOWED', method);
}

function authorized(req) {
  const header = req.headers.authorization ?? '';
  if (cluster) {
    const bearer = header.startsWith('Bearer ') ? header.slice(7) : '';
    return clusterTokens.has(bearer) || basicAuthOk(header);
  }
  return token === '' || header === `Bearer ${token}`;
}

function basicAuthOk(header) {
  if (!header.startsWith('Basic ')) return false;
  return Buffer.from(header.slice(6), 'base64').toString('utf8') === `${user}:${password}`;
}

function clusterJwt() {
  const b64 = (o) => Buffer.from(JSON.stringify(o)).toString('base64url');
  const unsigned = `${b64({ alg: 'HS256', typ: 'JWT' })}.${b64({ iss: user })}`;
  const sig = crypto.createHmac('sha256', password).update(unsigned).digest('base64url');
  return `${unsigned}.${sig}`;
}

function route(req, url, body) {
  if (cluster && url.pathname === '/token') {
    if (req.method !== 'POST') return failure(405, 'METHOD_NOT_ALLOWED', req.method);
    if (!basicAuthOk(req.headers.authorization ?? '')) return failure(401, 'UNAUTHORIZED', 'unauthorized');
    const jwt = clusterJwt();
    clusterTokens.add(jwt);
    return [200, { token: jwt }];
  }
  if (!authorized(req)) return failure(401, 'UNAUTHORIZED', 'Access token is missing or invalid');
  if (url.pathname === '/pins') {
    if (req.method === 'GET') return listPins(url.searchParams);
    if (req.method === 'POST') return addPin(body);
    return failure(405, 'METHOD_NOT_ALLOWED', req.method);
  }
  const m = /^\/pins\/([^/]+)$/.exec(url.pathname);
  if (m) return pinById(req.method, decodeURIComponent(m[1]), body);
  return failure(404, 'NOT_FOUND', 'The specified resource was not found');
}

function send(res, status, payload, contentType = 'application/json', extra = {}) {
  const text = payload === null ? '' : typeof payload === 'string' ? payload : JSON.stringify(payload);
  res.writeHead(status, { 'content-type': contentType, 'content-length': Buffer.byteLength(text), ...extra });
  res.end(text);
}

function takeFault(req) {
  const i = faults.findIndex((f) => (!f.method || f.method === req.method) && f.count > 0);
  if (i < 0) return null;
  const fault = faults[i];
  fault.count -= 1;
  if (fault.count === 0) faults.splice(i, 1);
  return fault;
}

// Answers with a queued fault; true when it did (a "slow" fault is answered by the caller).
function answerFault(fault, res) {
  switch (fault.kind) {
    case 'slow':
      return false;
    case 'html':
      send(res, 200, '<!doctype html><html><body>Welcome</body></html>', 'text/html');
      return true;
    case 'broken':
      send(res, 200, { results: [{ status: 'pinned' }] });
      return true;
    case 'wrong-types':
      send(res, 200, { count: 'many', results: {}, requestid: 7, status: 1, pin: [] });
      return true;
    case 'huge':
      send(res, 200, `{"count":1,"results":[],"padding":"${'x'.repeat(10 * 1024 * 1024)}"}`);
      return true;
    default: {
      const [status, body] = failure(fault.status ?? 500, fault.reason ?? 'INTERNAL_SERVER_ERROR',
                                     fault.details ?? 'Injected fault');
      send(res, status, body, 'application/json', fault.retryAfter ? { 'retry-after': String(fault.retryAfter) } : {});
      return true;
    }
  }
}

function control(req, url, body, res) {
  const path = url.pathname.slice('/_control/'.length);
  if (path === 'faults' && req.method === 'POST') faults.push(...(Array.isArray(body) ? body : [body]));
  else if (path === 'fail' && req.method === 'POST') {
    if (body.reason === null) failing.delete(body.cid);
    else failing.set(body.cid, body.reason ?? 'could not fetch the DAG');
  }
  else if (path === 'forget' && req.method === 'POST') pins.clear();
  else if (path === 'reject-origins' && req.method === 'POST') rejectOrigins = body.mode;
  else if (path === 'token' && req.method === 'POST') token = body.token;
  else if (path === 'requests') return send(res, 200, requests);
  else if (path === 'pins') return send(res, 200, [...pins.values()].map(view));
  else if (path === 'reset' && req.method === 'POST') { faults = []; requests = []; }
  else return send(res, 404, { error: { reason: 'NOT_FOUND' } });
  send(res, 200, { ok: true });
}

const server = http.createServer((req, res) => {
  const chunks = [];
  let size = 0;
  req.on('data', (c) => {
    size += c.length;
    if (size <= 1 << 20) chunks.push(c);
  });
  req.on('end', async () => {
    const url = new URL(req.url, 'http://127.0.0.1');
    const raw = Buffer.concat(chunks).toString('utf8');
    if (size > 1 << 20) return send(res, 413, { error: { reason: 'PAYLOAD_TOO_LARGE' } });
    let body;
    if (raw.length > 0) {
      try {
        body = JSON.parse(raw);
      } catch {
        if (!url.pathname.startsWith('/_control/'))
          return send(res, 400, { error: { reason: 'BAD_REQUEST', details: 'the body is not JSON' } });
      }
    }
    if (url.pathname.startsWith('/_control/')) return control(req, url, body, res);
    const entry = { method: req.method, path: url.pathname, query: url.search, origins: body?.origins ?? null,
                    userAgent: req.headers['user-agent'] ?? '' };
    requests.push(entry);
    const fault = takeFault(req);
    if (fault && answerFault(fault, res)) {
      entry.status = fault.status ?? 200;
      return;
    }
    const [status, payload] = route(req, url, body);
    entry.status = status;
    // A slow service has done the work; only its answer is late.
    if (fault?.kind === 'slow') await new Promise((r) => setTimeout(r, fault.delayMs ?? 1000));
    if (!res.destroyed) send(res, status, payload);
  });
});

server.listen(port, '127.0.0.1', () => {
  console.log(`[pinning-service] listening on 127.0.0.1:${server.address().port}`);
});
