// What the browser tests share: their command line, a real tollix-server on a free loopback port, the system's
// browsers, a temporary folder, and the exit codes ctest reads (77: skipped, no browser build).
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

export const SKIP = 77;

// --source DIR (the repository), --web DIR (the browser build), --server FILE (tollix-server).
export function options() {
  const o = {};
  const a = process.argv.slice(2);
  for (let i = 0; i + 1 < a.length; i += 2) o[a[i].replace(/^--/, '')] = a[i + 1];
  if (!o.source || !o.web) {
    console.error('usage: TEST --source DIR --web DIR [--server FILE]');
    process.exit(2);
  }
  if (!fs.existsSync(path.join(o.web, 'tollix.js'))) {
    console.log('skipped: no browser build in ' + o.web + ' (make web)');
    process.exit(SKIP);
  }
  o.pages = [path.join(o.source, 'web'), o.web];
  return o;
}

export function tempDir(tag) {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'tollix-' + tag + '-'));
}

// Chromium refuses its sandbox to root (CI runs as root); anyone else keeps it.
export function chromiumArgs() {
  const args = ['--disable-gpu', '--no-first-run', '--no-default-browser-check', '--mute-audio'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return args;
}

export function which(name) {
  try {
    return execFileSync('sh', ['-c', 'command -v ' + name], { encoding: 'utf8' }).trim() || null;
  } catch (e) {
    return null;
  }
}

// The real service on a free loopback port: {host, port, stop()}; `extra`: more of its options.
export async function startService(server, dir, extra = []) {
  const log = path.join(dir, 'server.log');
  const err = fs.openSync(log, 'w');
  const child = spawn(server, ['--port', '0', '--db', path.join(dir, 'service.db'), '--dev', '--rate-limit', '0',
    ...extra], { stdio: ['ignore', 'ignore', err] });
  const until = Date.now() + 10000;
  for (;;) {
    const text = fs.readFileSync(log, 'utf8');
    const m = text.match(/listening on 127\.0\.0\.1:(\d+)/);
    if (m) {
      return {
        host: '127.0.0.1', port: Number(m[1]), log,
        stop: () => new Promise((resolve) => {
          if (child.exitCode !== null) return resolve();
          child.on('exit', resolve);
          child.kill('SIGTERM');
        }),
      };
    }
    if (child.exitCode !== null || Date.now() > until) throw new Error('tollix-server did not start: ' + text);
    await new Promise((r) => setTimeout(r, 50));
  }
}

// One check: a failure is reported with what was seen, and the test goes on to its end, failing then.
export class Checks {
  constructor(name) {
    this.name = name;
    this.failed = 0;
    this.started = Date.now();
  }
  ok(cond, what, seen) {
    if (cond) {
      console.log('ok   ' + what);
    } else {
      this.failed++;
      console.log('FAIL ' + what + (seen === undefined ? '' : ': ' + JSON.stringify(seen)));
    }
    return cond;
  }
  finish() {
    const s = ((Date.now() - this.started) / 1000).toFixed(1);
    console.log(this.name + ': ' + (this.failed ? this.failed + ' failed' : 'passed') + ' in ' + s + ' s');
    process.exit(this.failed ? 1 : 0);
  }
}

export function get(url) {
  return fetch(url).then((r) => r.text());
}
