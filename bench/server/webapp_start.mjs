// First visit and later starts of the browser game through the service, in headless Chromium as a phone:
// bytes the first visit downloads (as sent, compressed), the time to a running game cold, warm (the worker's
// copies) and offline (the same, with the network cut).
//
// usage: node bench/server/webapp_start.mjs URL   (puppeteer-core from tests/web/node_modules)
import { createRequire } from 'node:module';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, '..', '..', 'tests', 'web', 'package.json'));
const puppeteer = require('puppeteer-core');
const url = process.argv[2];
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tollix-start-'));
const browser = await puppeteer.launch({
  executablePath: '/usr/bin/chromium', headless: true, userDataDir: profile,
  args: [...(process.getuid() === 0 ? ['--no-sandbox'] : []), '--disable-gpu', '--no-first-run'],
});

// Running: the stand-in marks the body; the game's page hides its status line once the program runs.
async function start(page, how) {
  const t0 = performance.now();
  if (how === 'goto') await page.goto(url, { waitUntil: 'load' });
  else await page.reload({ waitUntil: 'load' });
  const loaded = performance.now() - t0;
  try {
    await page.waitForFunction(() => document.body.dataset.state === 'ready' ||
      (document.getElementById('status') || {}).classList?.contains('gone'), { timeout: 20000 });
    return { ms: performance.now() - t0, running: true };
  } catch {
    return { ms: loaded, running: false };
  }
}

try {
  const page = await browser.newPage();
  await page.emulate(puppeteer.KnownDevices['Pixel 5']);
  const cdp = await page.createCDPSession();
  await cdp.send('Network.enable');
  let bytes = 0;
  cdp.on('Network.loadingFinished', (e) => { bytes += e.encodedDataLength; });
  const cold = await start(page, 'goto');
  const first = bytes;
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 20000 });
  const warm = [];
  for (let i = 0; i < 5; ++i) warm.push((await start(page, 'reload')).ms);
  await page.setOfflineMode(true);
  const offline = await start(page, 'reload');
  warm.sort((a, b) => a - b);
  const what = cold.running ? 'to a running game' : 'to the load event (the page never said it runs)';
  console.log(`first visit: ${(first / 1e6).toFixed(2)} MB downloaded; cold start ${cold.ms.toFixed(0)} ms ${what}`);
  console.log(`warm start (the worker's copies), median of 5: ${warm[2].toFixed(0)} ms; offline start ${offline.ms.toFixed(0)} ms`);
} finally {
  await browser.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
