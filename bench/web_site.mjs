// The page's figures, for the README: what the site weighs raw and gzip-compressed, what a
// browser actually receives from a gzip server until every piece of music has arrived, the time
// from opening the page to the title's first frame, and the frame rate in headless Chromium.
//   node bench/web_site.mjs [RUNS]      (the site from ./setup.sh web --no-serve; puppeteer-core
//                                        from tests/web: cd tests/web && npm ci)
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { launch, open, serve, site, waitFor } from '../tests/web/lib.mjs';

const runs = Number(process.argv[2] || 5);
let raw = 0, gzip = 0;
const walk = (dir) => fs.readdirSync(dir, { withFileTypes: true }).forEach((e) => {
  const file = path.join(dir, e.name);
  if (e.isDirectory()) return walk(file);
  const data = fs.readFileSync(file);
  raw += data.length;
  gzip += zlib.gzipSync(data, { level: 6 }).length;
  console.log(`  ${path.relative(site, file)}: ${data.length} bytes, ${zlib.gzipSync(data, { level: 6 }).length} gzip`);
});
walk(site);
const mb = (n) => (n / 1e6).toFixed(2) + ' MB';
console.log(`site: ${mb(raw)} raw, ${mb(gzip)} gzip (level 6)`);

const times = [];
let sent = 0;
for (let i = 0; i < runs; ++i) {
  const server = await serve({ gzip: true });
  const browser = await launch();
  const page = await open(browser, server.base + '?record=0');
  const firstFrame = await waitFor('the title', () => page.evaluate(() => Module.page.firstFrameMs), 60);
  times.push(firstFrame);
  // Where the time went: the files arriving, then the program's start up to its first frame.
  const arrived = await page.evaluate(() => Object.fromEntries(performance.getEntriesByType('resource')
    .filter((e) => /index\.(data|wasm|js)$/.test(e.name)).map((e) => [e.name.split('/').pop(), Math.round(e.responseEnd)])));
  console.log(`  run ${i + 1}: title at ${firstFrame.toFixed(0)} ms; arrived by (ms): ${JSON.stringify(arrived)}`);
  await waitFor('the music', () => page.evaluate(() => !Module.page.filePending('music/藁をも掴めぬ者.mp3')), 60);
  sent = server.sent;
  if (i === runs - 1) {
    const before = await page.evaluate(() => Module.page.frames);
    const start = Date.now();
    await new Promise((r) => setTimeout(r, 10000));
    const after = await page.evaluate(() => Module.page.frames);
    console.log(`frame rate: ${((after - before) / ((Date.now() - start) / 1000)).toFixed(1)} frames per second over 10 s`);
  }
  await browser.close();
  server.close();
}
times.sort((a, b) => a - b);
console.log(`transferred with gzip: ${mb(sent)} (every file the page loads, all music included)`);
console.log(`time to the title's first frame: median ${times[times.length >> 1].toFixed(0)} ms, ` +
  `range ${times[0].toFixed(0)}-${times[times.length - 1].toFixed(0)} ms over ${runs} fresh browsers`);
