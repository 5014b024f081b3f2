// What the page's tests share: the site served on 127.0.0.1, headless Chromium from Debian's
// packages driven through puppeteer-core, the page's trace lines, and the replay runner.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import puppeteer from 'puppeteer-core';

export const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');
export const site = process.env.BRAKMOOR_SITE || path.join(root, 'build-web/site');
export const replay = process.env.REPLAY || path.join(root, 'build/brakmoor-replay');

export function fail(message) {
  console.error('FAIL: ' + message);
  process.exit(1);
}

if (!fs.existsSync(path.join(site, 'index.html'))) fail(`no site in ${site}: build it with ./setup.sh web --no-serve`);

const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.json': 'application/json', '.data': 'application/octet-stream', '.mp3': 'audio/mpeg', '.txt': 'text/plain' };

// A static server for the site (and for extra files the test hands it, without the files it
// names as missing), gzip when asked for. Counts the bytes it sent.
export function serve({ gzip = false, extra = {}, missing = [] } = {}) {
  const compressed = new Map();
  const server = http.createServer((req, res) => {
    const url = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    let body;
    const name = url === '/' ? '/index.html' : url;
    if (missing.includes(url)) {
      res.writeHead(404);
      res.end();
      return;
    }
    if (url in extra) body = Buffer.from(extra[url]);
    else {
      const file = path.join(site, name);
      if (!file.startsWith(site + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
        res.writeHead(404);
        res.end();
        return;
      }
      body = fs.readFileSync(file);
    }
    const headers = { 'Content-Type': types[path.extname(name)] || 'application/octet-stream', 'Cache-Control': 'no-store' };
    if (gzip && /\bgzip\b/.test(req.headers['accept-encoding'] || '')) {
      // Compressed once and kept, as static hosts do: the time to the title is not the server's.
      if (!compressed.has(name)) compressed.set(name, zlib.gzipSync(body, { level: 6 }));
      body = compressed.get(name);
      headers['Content-Encoding'] = 'gzip';
    }
    headers['Content-Length'] = body.length;
    server.sent += body.length;
    res.writeHead(200, headers);
    res.end(body);
  });
  server.sent = 0;
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => {
    server.base = `http://127.0.0.1:${server.address().port}/`;
    resolve(server);
  }));
}

// Debian's Chromium, headless, with a fresh profile (or the one given, to see it survive a restart).
export async function launch({ profile, args = [] } = {}) {
  const userDataDir = profile || fs.mkdtempSync(path.join(os.tmpdir(), 'brakmoor-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    userDataDir,
    protocolTimeout: 600000,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
      '--disable-backgrounding-occluded-windows', '--lang=en-US', ...args],
  });
  browser.profile = userDataDir;
  return browser;
}

// Opens the page and keeps its trace lines (frame number -> JSON text) and its messages.
export async function open(browser, url, { width = 900, height = 700, scale = 1 } = {}) {
  const page = await browser.newPage();
  await page.setViewport({ width, height, deviceScaleFactor: scale });
  page.trace = new Map();
  page.logs = [];
  page.on('console', (msg) => {
    const text = msg.text();
    if (text.startsWith('brakmoor-trace ')) {
      const json = text.slice('brakmoor-trace '.length);
      page.trace.set(JSON.parse(json).frame, json);
    } else page.logs.push(text);
  });
  page.on('pageerror', (e) => page.logs.push('pageerror: ' + e.message));
  await page.goto(url, { waitUntil: 'load', timeout: 120000 });
  return page;
}

export async function waitFor(what, check, seconds = 120) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const got = await check();
    if (got) return got;
    if (Date.now() > end) fail(`timed out after ${seconds} s waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

export const frames = (page) => page.evaluate(() => Module.page.frames || 0);
export const shown = (page) => page.evaluate(() => !!(window.Module && Module.page && Module.page.shown));

// The replay runner's trace of an input script, run in the repository (its game files).
export function runnerTrace(script, extraArgs = []) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'brakmoor-web-'));
  fs.writeFileSync(path.join(dir, 'input.txt'), script);
  const r = spawnSync(replay, ['--input', path.join(dir, 'input.txt'), '--trace', path.join(dir, 'trace.jsonl'), ...extraArgs],
    { cwd: root, encoding: 'utf8', env: { ...process.env, SDL_AUDIODRIVER: 'dummy' } });
  if (r.status !== 0) fail(`brakmoor-replay failed: ${r.stdout}${r.stderr}`);
  const lines = fs.readFileSync(path.join(dir, 'trace.jsonl'), 'utf8').split('\n').filter((l) => l);
  return { dir, output: r.stdout + r.stderr, lines: new Map(lines.map((l) => [JSON.parse(l).frame, l])) };
}

// Every frame of the runner's trace must be in the page's, equal in every field. The music too:
// the page decides when a piece ends on its frames, as the runner does.
export function compareTraces(runner, pageTrace, what) {
  let compared = 0;
  for (const [frame, line] of runner) {
    const got = pageTrace.get(frame);
    if (got === undefined) fail(`${what}: the page traced no frame ${frame}`);
    if (got !== line) fail(`${what}: frame ${frame} differs:\n runner ${line.slice(0, 800)}\n page   ${got.slice(0, 800)}`);
    ++compared;
  }
  return compared;
}

// The runner's picture of a frame as raw RGB, via its screenshot option.
export function pngPixels(file) {
  const r = spawnSync('/usr/bin/convert', [file, '-depth', '8', 'rgb:-'], { maxBuffer: 1 << 26 });
  if (r.status !== 0) fail(`convert could not read ${file}`);
  return r.stdout;
}
