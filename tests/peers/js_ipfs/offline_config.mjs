// Rewrites a fresh js-ipfs config so the node stays on this machine and apart from other test
// nodes: no bootstrap peers, no delegate routers, no MDNS or webRTCStar discovery, no second RPC
// listener (its fixed port would collide between tests running in parallel), and a swarm on
// loopback at a port of the kernel's choosing, so two test nodes can reach each other and nothing
// else can. Written atomically.
import { readFileSync, renameSync, writeFileSync } from 'node:fs'

const path = process.argv[2]
const config = JSON.parse(readFileSync(path, 'utf8'))
config.Bootstrap = []
config.Discovery = { ...config.Discovery, MDNS: { ...config.Discovery?.MDNS, Enabled: false }, webRTCStar: { Enabled: false } }
delete config.Addresses.RPC
delete config.Addresses.Delegates
config.Addresses.Swarm = ['/ip4/127.0.0.1/tcp/0']
const temporary = `${path}.tmp-${process.pid}`
writeFileSync(temporary, JSON.stringify(config, null, 2), { mode: 0o600 })
renameSync(temporary, path)
