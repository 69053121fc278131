// The browser tests' web site: the game's page and build served from one origin, as the service serves them,
// with the service's own policy header; every other path handed to a real tollix-server when one is given, so
// the game's requests stay on the page's origin.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.png': 'image/png', '.json': 'application/json',
};

// The policy the service sends with the page: nothing inline, requests to the page's own origin only.
export const POLICY = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; connect-src 'self'; " +
  "style-src 'self'; img-src 'self' blob: data:; frame-ancestors 'none'";

// folders: searched in order for /tollix/play/NAME; service: {host, port} of a tollix-server, or null.
export function startSite(folders, service) {
  const served = [];
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://x');
    if (url.pathname === '/blank') {  // a page of the same origin that is not the game
      res.writeHead(200, { 'Content-Type': 'text/html' }).end('<!doctype html><title>blank</title>');
      return;
    }
    if (url.pathname.startsWith('/tollix/play/')) {
      const name = url.pathname.slice('/tollix/play/'.length) || 'index.html';
      if (name.includes('/') || name.startsWith('.')) {
        res.writeHead(404).end();
        return;
      }
      for (const dir of folders) {
        const file = path.join(dir, name);
        if (!fs.existsSync(file)) continue;
        served.push({ name, bytes: fs.statSync(file).size });
        res.writeHead(200, {
          'Content-Type': TYPES[path.extname(name)] || 'application/octet-stream',
          'Content-Security-Policy': POLICY,
          'Cache-Control': name === 'index.html' ? 'no-cache' : 'max-age=3600',
        });
        fs.createReadStream(file).pipe(res);
        return;
      }
      res.writeHead(404).end();
      return;
    }
    if (!service) {
      res.writeHead(404).end();
      return;
    }
    const up = http.request({ host: service.host, port: service.port, method: req.method, path: req.url,
      headers: req.headers }, (answer) => {
      res.writeHead(answer.statusCode, answer.headers);
      answer.pipe(res);
    });
    up.on('error', () => res.writeHead(502).end());
    req.pipe(up);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      resolve({ url: `http://127.0.0.1:${port}/tollix/play/`, blank: `http://127.0.0.1:${port}/blank`, origin: `http://127.0.0.1:${port}`, served,
        close: () => new Promise((r) => { server.closeAllConnections(); server.close(r); }) });
    });
  });
}
