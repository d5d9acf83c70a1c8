// Writes CAR files with an implementation nobody here wrote (npm ipfs-car and @ipld/car), for
// the archive check's tests: node tools/make-test-cars.mjs OUT_DIR. Prints one JSON line per
// file: {"file": path, "sound": bool, "what": text}. Content is made from a fixed seed, so the
// files are the same on every run.
import { execFileSync } from 'node:child_process'
import { mkdirSync, readFileSync, writeFileSync, createReadStream } from 'node:fs'
import { dirname, join } from 'node:path'
import { fileURLToPath } from 'node:url'
import { CarReader, CarWriter } from '@ipld/car'

const here = dirname(fileURLToPath(import.meta.url))
const ipfsCar = join(here, 'node_modules', 'ipfs-car', 'bin.js')
const out = process.argv[2]
if (!out) {
  console.error('usage: node make-test-cars.mjs OUT_DIR')
  process.exit(2)
}
mkdirSync(out, { recursive: true })

// Bytes from a small linear congruential generator: not compressible, the same everywhere.
function content (size, seed) {
  const bytes = new Uint8Array(size)
  let x = seed >>> 0
  for (let i = 0; i < size; ++i) {
    x = (Math.imul(x, 1664525) + 1013904223) >>> 0
    bytes[i] = x >>> 24
  }
  return bytes
}

const report = (file, sound, what) => console.log(JSON.stringify({ file, sound, what }))

// ipfs-car as a user runs it: one file of several 1 MiB chunks, with and without the folder
// around it. Its blocks come leaves first, the root last.
const work = join(out, 'input')
mkdirSync(join(work, 'folder'), { recursive: true })
writeFileSync(join(work, 'picture.bin'), content(2_600_000, 7))
writeFileSync(join(work, 'folder', 'a.bin'), content(1_300_000, 11))
writeFileSync(join(work, 'folder', 'b.bin'), content(5_000, 13))

function pack (input, extra, name) {
  const temp = join(out, name + '.tmp.car')
  const root = execFileSync('node', [ipfsCar, 'pack', input, ...extra, '--output', temp], { encoding: 'utf8' }).trim()
  const file = join(out, root + '.car')
  writeFileSync(file, readFileSync(temp))
  return { file, root }
}

const single = pack(join(work, 'picture.bin'), ['--no-wrap'], 'single')
report(single.file, true, 'ipfs-car pack of a 2.6 MB file: leaves first, root last')
const wrapped = pack(join(work, 'picture.bin'), [], 'wrapped')
report(wrapped.file, true, 'ipfs-car pack of a file in its folder')
const folder = pack(join(work, 'folder'), [], 'folder')
report(folder.file, true, 'ipfs-car pack of a folder of two files')

// The same blocks rewritten by @ipld/car in other orders.
async function blocksOf (file) {
  const reader = await CarReader.fromIterable(createReadStream(file))
  const blocks = []
  for await (const block of reader.blocks()) blocks.push(block)
  return { roots: await reader.getRoots(), blocks }
}

async function write (file, roots, blocks) {
  mkdirSync(dirname(file), { recursive: true })
  const { writer, out: stream } = CarWriter.create(roots)
  const chunks = []
  const done = (async () => { for await (const chunk of stream) chunks.push(chunk) })()
  for (const block of blocks) await writer.put(block)
  await writer.close()
  await done
  writeFileSync(file, Buffer.concat(chunks))
}

const { roots, blocks } = await blocksOf(single.file)
const rootFirst = [blocks[blocks.length - 1], ...blocks.slice(0, -1)]
await write(join(out, 'root-first', single.root + '.car'), roots, rootFirst)
report(join(out, 'root-first', single.root + '.car'), true, '@ipld/car, root first')
const shuffled = [blocks[1], blocks[blocks.length - 1], ...blocks.slice(2, -1), blocks[0]]
await write(join(out, 'shuffled', single.root + '.car'), roots, shuffled)
report(join(out, 'shuffled', single.root + '.car'), true, '@ipld/car, root in the middle')
const folderBlocks = await blocksOf(folder.file)
await write(join(out, 'reversed', folder.root + '.car'), folderBlocks.roots, [...folderBlocks.blocks].reverse())
report(join(out, 'reversed', folder.root + '.car'), true, '@ipld/car, a folder root first, its files after')

// Not sound: a leaf left out, and a block under another root only.
await write(join(out, 'leaf-missing', single.root + '.car'), roots, blocks.slice(1))
report(join(out, 'leaf-missing', single.root + '.car'), false, 'a leaf left out')
await write(join(out, 'file-missing', folder.root + '.car'), folderBlocks.roots,
  folderBlocks.blocks.filter(b => !b.cid.equals(folderBlocks.blocks[0].cid)))
report(join(out, 'file-missing', folder.root + '.car'), false, 'a block of a file left out')
