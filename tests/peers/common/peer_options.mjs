// What the Node peers share: their command-line options and the JSON-in-base64url encoding of
// the tokens they mint.

const args = process.argv.slice(2);

// The value after --name on the command line, or fallback when it is absent or has no value.
export function option(name, fallback) {
  const i = args.indexOf(`--${name}`);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
}

export const b64url = (obj) => Buffer.from(JSON.stringify(obj)).toString('base64url');
