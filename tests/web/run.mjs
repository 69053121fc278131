// Runs one browser test (node run.mjs NAME.test.mjs ARGS...), first installing the test's npm packages from the
// lock file when they are not there yet (install-deps normally has): several tests starting at once install once.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const installed = path.join(here, 'node_modules', '.package-lock.json');
const lock = path.join(here, '.npm-ci.lock');

function sleep(ms) {
  Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, ms);
}

if (!fs.existsSync(installed)) {
  let mine = false;
  try {
    fs.mkdirSync(lock);
    mine = true;
  } catch (e) {
    // Another test is installing: wait for it (at most five minutes).
    for (let i = 0; i < 3000 && fs.existsSync(lock) && !fs.existsSync(installed); i++) sleep(100);
  }
  if (mine) {
    try {
      execFileSync('npm', ['ci', '--no-audit', '--no-fund', '--loglevel=error'], { cwd: here, stdio: 'inherit' });
    } finally {
      fs.rmdirSync(lock);
    }
  }
}

const [test, ...args] = process.argv.slice(2);
process.argv = [process.argv[0], path.join(here, test), ...args];
await import(pathToFileURL(path.join(here, test)).href);
