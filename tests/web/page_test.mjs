// The page in headless Chromium against the replay runner: node page_test.mjs CASE, one ctest
// test per case (tests/web/CMakeLists.txt).
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { compareTraces, fail, frames, launch, open, pngPixels, replay, root, runnerTrace, serve, shown, waitFor } from './lib.mjs';

const stages = process.env.STAGES || path.join(root, 'build/brakmoor-stages');
const sceneOf = (page, frame) => JSON.parse(page.trace.get(frame)).scene;
const lastTraced = (page) => Math.max(0, ...page.trace.keys());
const lastState = (page) => JSON.parse(page.trace.get(lastTraced(page)) || '{}');

// A stage's shortest route as the checker gives it: arrows, one letter each.
function route(stage) {
  const r = spawnSync(stages, ['--stage', String(stage), '--json'], { cwd: root, encoding: 'utf8' });
  const keys = r.status === 0 && JSON.parse(r.stdout).stages[0].routeKeys;
  if (!keys) fail(`no route for stage ${stage} from ${stages}: ${r.stderr}`);
  return keys;
}
const keyName = { U: 'Up', D: 'Down', L: 'Left', R: 'Right' };

// Presses from the title into stage `stages` along the checker's routes, as the playthrough
// test plays them: each press held one frame, eleven free frames after it, 140 frames between
// stages; then the ending and Z back to the title.
function wholeGameScript(count) {
  let s = '3 keys R\n4 keys\n';
  let frame = 140;
  for (let stage = 1; stage <= count; ++stage) {
    for (const step of route(stage)) {
      s += `${frame} keys ${keyName[step]}\n${frame + 1} keys\n`;
      frame += 12;
    }
    frame += 140 - 12;
  }
  return { script: s, frame };
}

async function title() {
  const server = await serve();
  const shot = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'brakmoor-title-')), 'title.png');
  const runner = runnerTrace('', ['--frames', '90', '--screenshot', `90:${shot}`]);
  const expected = pngPixels(shot);
  const browser = await launch();
  // At 1x; at 2x in a larger viewport; at 2x on a screen of two device pixels per CSS pixel.
  for (const [width, height, scale, factor] of [[900, 700, 1, 1], [1700, 1300, 1, 2], [900, 700, 2, 2]]) {
    const page = await open(browser, server.base + '?record=0&lang=ja', { width, height, scale });
    await waitFor('the title', async () => (await frames(page)) >= 90);
    const file = path.join(runner.dir, `page-${width}-${scale}.png`);
    await (await page.$('#screen')).screenshot({ path: file });
    const got = pngPixels(file);
    const w = 800 * factor, h = 600 * factor;
    if (got.length !== w * h * 3) fail(`the canvas shows ${got.length / 3} pixels at ${width}x${height}@${scale}, not ${w}x${h}`);
    for (let y = 0; y < h; ++y) for (let x = 0; x < w; ++x) {
      const a = (y * w + x) * 3, b = ((y / factor | 0) * 800 + (x / factor | 0)) * 3;
      if (got[a] !== expected[b] || got[a + 1] !== expected[b + 1] || got[a + 2] !== expected[b + 2])
        fail(`${width}x${height}@${scale}: pixel ${x},${y} is ${[...got.subarray(a, a + 3)]}, the runner's ${[...expected.subarray(b, b + 3)]}`);
    }
    if (page.logs.some((l) => /stopped|cannot/.test(l))) fail('messages: ' + page.logs.join(' | '));
    await page.close();
  }
  console.log('title: the runner\'s frame exactly at 1x, pixel-replicated at 2x and at a pixel ratio of 2');
  await browser.close();
  server.close();
}

// Watches a script with ?play and compares the page's trace with the runner's. The texts are
// Japanese: asked for with ?lang, or named by the recording's own header (the browser's language
// is English).
async function watch(script, closeFrame, what, { header = '' } = {}) {
  script = header + script + `${closeFrame} close\n`;
  const runner = runnerTrace(script);
  const server = await serve({ extra: { '/run.txt': script } });
  const browser = await launch();
  const page = await open(browser, server.base + '?play=run.txt&trace=1&record=0' + (header ? '' : '&lang=ja'));
  await waitFor(`frame ${closeFrame}`, async () => page.trace.has(closeFrame), closeFrame / 60 * 3 + 120);
  const n = compareTraces(runner.lines, page.trace, what);
  console.log(`${what}: ${n} frames equal to the runner's in every field`);
  await browser.close();
  server.close();
  return runner;
}

// A recording made in Japanese (as its "# lang" line says) is watched in Japanese.
async function traceStage1() {
  const { script, frame } = wholeGameScript(1);
  const header = '# brakmoor recording\n# version 0.1.0\n# date 2026-12-15T00:00:00Z\n# files fnv1a64:0\n# lang ja\n';
  const runner = await watch(script, frame + 60, 'stage 1', { header });
  if (![...runner.lines.values()].some((l) => /[\u3040-\u30ff]/.test(l))) fail('the runner drew no Japanese text');
}

async function wholeGame() {
  const { script, frame } = wholeGameScript(12);
  const z = frame + 470;
  const runner = await watch(`${script}${z} keys Z\n${z + 1} keys\n`, z + 10, 'whole game');
  const scenes = [...runner.lines.values()].map((l) => JSON.parse(l).scene);
  const last = JSON.parse([...runner.lines.values()].pop());
  // The run went through the ending (scene 4) and back to the title (scene 1).
  if (!scenes.includes(4) || last.scene !== 1) fail('the whole game did not go through the ending to the title');
  console.log(`whole game: ended on scene ${last.scene} at frame ${last.frame}`);
}

// Starts a game with `start`, then holds Right with `right` until the player moves.
async function playsWith(page, what, start, right) {
  await waitFor('the title', () => shown(page));
  await waitFor(`${what}: the title traced`, async () => page.trace.size > 5);
  const scene0 = lastState(page).scene;
  await start();
  await waitFor(`${what}: a game started`, async () => lastState(page).scene !== scene0, 30);
  await waitFor(`${what}: the stage playing`, async () => lastState(page).scene === 3 && lastState(page).stageFrames > 5, 30);
  const before = lastState(page);
  await right(true);
  await waitFor(`${what}: the player moved`, async () => {
    const now = lastState(page);
    return now.playerX !== before.playerX || now.playerY !== before.playerY;
  }, 30);
  await right(false);
  console.log(`${what}: started a game and moved the player`);
}

async function input() {
  const server = await serve();
  const browser = await launch();
  const url = server.base + '?trace=1&record=0&lang=ja';

  let page = await open(browser, url);
  await page.evaluate(() => {
    window.__prevented = [];
    window.addEventListener('keydown', (e) => window.__prevented.push([e.code, e.defaultPrevented]));
  });
  // D moves as the right arrow does, as the window's default keys have it (the runs case uses
  // the arrow itself).
  await playsWith(page, 'keys', async () => { await page.keyboard.down('KeyR'); await page.keyboard.up('KeyR'); },
    async (down) => { if (down) await page.keyboard.down('KeyD'); else await page.keyboard.up('KeyD'); });
  for (const key of ['ArrowUp', 'ArrowDown', 'Space']) await page.keyboard.press(key);
  const prevented = await page.evaluate(() => window.__prevented);
  for (const [code, was] of prevented)
    if (/^Arrow|^Space/.test(code) && !was) fail(`${code} was left to scroll the page`);
  if (await page.evaluate(() => window.scrollX || window.scrollY)) fail('the page scrolled');
  // P pauses: no frame while paused, a notice over the picture, and a press then is dropped.
  await page.keyboard.press('KeyP');
  await waitFor('the pause notice', () => page.evaluate(() => !document.getElementById('paused').hidden), 10);
  await new Promise((r) => setTimeout(r, 300));
  const pausedAt = lastTraced(page);
  const where = lastState(page);
  await page.keyboard.press('ArrowLeft');
  await new Promise((r) => setTimeout(r, 1500));
  if (lastTraced(page) !== pausedAt) fail(`frames ${pausedAt + 1} to ${lastTraced(page)} were traced while paused`);
  await page.keyboard.press('KeyP');
  await waitFor('the game going on after the pause', async () => lastTraced(page) > pausedAt + 30, 30);
  if (await page.evaluate(() => !document.getElementById('paused').hidden)) fail('the pause notice stayed');
  const after = lastState(page);
  if (after.playerX !== where.playerX || after.playerY !== where.playerY) fail('a key pressed while paused moved the player');
  console.log(`keys: P paused at frame ${pausedAt} and resumed; a press while paused was dropped`);
  await page.close();

  // A pad of the standard layout, faked in the page.
  page = await browser.newPage();
  await page.evaluateOnNewDocument(() => {
    const buttons = Array.from({ length: 17 }, () => ({ pressed: false, value: 0 }));
    window.__pad = { id: 'test pad', index: 0, connected: true, mapping: 'standard', buttons, axes: [0, 0, 0, 0] };
    navigator.getGamepads = () => [window.__pad, null, null, null];
  });
  page.trace = new Map();
  page.logs = [];
  page.on('console', (m) => { const t = m.text(); if (t.startsWith('brakmoor-trace ')) { const j = t.slice(15); page.trace.set(JSON.parse(j).frame, j); } });
  await page.setViewport({ width: 900, height: 700 });
  await page.goto(url);
  const button = (i, on) => page.evaluate((i, on) => { window.__pad.buttons[i].pressed = on; }, i, on);
  await playsWith(page, 'pad', async () => { await button(0, true); await new Promise((r) => setTimeout(r, 200)); await button(0, false); },
    (down) => button(15, down));
  await page.close();

  // The touch buttons on a touch screen.
  page = await browser.newPage();
  page.trace = new Map();
  page.on('console', (m) => { const t = m.text(); if (t.startsWith('brakmoor-trace ')) { const j = t.slice(15); page.trace.set(JSON.parse(j).frame, j); } });
  await page.setViewport({ width: 900, height: 900, hasTouch: true, isMobile: true });
  await page.goto(url);
  await waitFor('the touch buttons', () => page.evaluate(() => getComputedStyle(document.getElementById('touch')).display !== 'none'));
  for (const label of ['Up', 'Down', 'Left', 'Right', 'A', 'B'])
    if (!(await page.$(`button[aria-label="${label}"]`))) fail(`no touch button labelled ${label}`);
  const centre = async (label) => {
    const box = await (await page.$(`button[aria-label="${label}"]`)).boundingBox();
    return [box.x + box.width / 2, box.y + box.height / 2];
  };
  const canvasBox = await (await page.$('#screen')).boundingBox();
  const aBox = await (await page.$('button[aria-label="A"]')).boundingBox();
  if (aBox.y < canvasBox.y + canvasBox.height - 1 && aBox.x < canvasBox.x + canvasBox.width - 1)
    fail('the touch buttons lie over the game\'s picture');
  await playsWith(page, 'touch', async () => { const [x, y] = await centre('A'); await page.touchscreen.tap(x, y); },
    async (down) => {
      if (down) { const [x, y] = await centre('Right'); await page.touchscreen.touchStart(x, y); } else await page.touchscreen.touchEnd();
    });
  await browser.close();
  server.close();
}

async function hidden() {
  const server = await serve();
  const browser = await launch();
  const page = await open(browser, server.base + '?trace=1&record=0&lang=ja');
  await waitFor('frames', async () => page.trace.size > 30);
  // Another tab in front hides this one.
  const other = await browser.newPage();
  await other.bringToFront();
  await waitFor('the page hidden', () => page.evaluate(() => document.hidden), 20);
  await new Promise((r) => setTimeout(r, 300));
  const at = lastTraced(page);
  await new Promise((r) => setTimeout(r, 2000));
  if (lastTraced(page) !== at) fail(`frames ${at + 1} to ${lastTraced(page)} were traced while hidden`);
  await page.bringToFront();
  await waitFor('the game going on', async () => lastTraced(page) > at + 30, 30);
  // Unfocused counts as inactive too, as for the window.
  await page.evaluate(() => window.dispatchEvent(new Event('blur')));
  await new Promise((r) => setTimeout(r, 300));
  const blurredAt = lastTraced(page);
  await new Promise((r) => setTimeout(r, 1000));
  if (lastTraced(page) !== blurredAt) fail('frames were traced while unfocused');
  await page.evaluate(() => window.dispatchEvent(new Event('focus')));
  await waitFor('the game going on after the focus', async () => lastTraced(page) > blurredAt + 30, 30);
  console.log(`hidden: no frame from ${at} while hidden, nor from ${blurredAt} while unfocused; both resumed`);
  await browser.close();
  server.close();
}

async function runs() {
  const server = await serve();
  let browser = await launch();
  const profile = browser.profile;
  let page = await open(browser, server.base + '?trace=1&lang=ja');
  await playsWith(page, 'recorded run', async () => { await page.keyboard.down('KeyR'); await page.keyboard.up('KeyR'); },
    async (down) => { if (down) await page.keyboard.down('ArrowRight'); else await page.keyboard.up('ArrowRight'); });
  await page.keyboard.press('ArrowDown');
  const played = new Map(page.trace);
  // The scaling chosen in the page is remembered as the window's is.
  await page.select('#scaling', 'fit');
  // The recorder writes at least once a second; the page stores every few seconds.
  await new Promise((r) => setTimeout(r, 7000));
  await page.reload({ waitUntil: 'load' });
  await waitFor('the page again', () => shown(page));
  await browser.close();
  // A browser restarted on the same profile still lists the run.
  browser = await launch({ profile });
  page = await open(browser, server.base + '?record=0');
  await waitFor('the page after a restart', () => shown(page));
  const scaling = await page.$eval('#scaling', (e) => e.value);
  if (scaling !== 'fit') fail(`the scaling after a restart is ${scaling}, not the fit chosen`);
  await page.click('#runs');
  const links = await page.$$eval('#runs-list a', (as) => as.map((a) => a.textContent));
  if (links.length < 1) fail('no run listed after a reload and a restart');
  // The oldest listed is the one played above (the reload recorded none: no key was pressed).
  const name = links[links.length - 1];
  const text = await page.evaluate(async (name) => {
    const link = [...document.querySelectorAll('#runs-list a')].find((a) => a.textContent === name);
    link.click();
    return (await fetch(link.href)).text();
  }, name);
  const events = text.split('\n').filter((l) => /^\d+ /.test(l)).map((l) => Number(l.split(' ')[0]));
  const lastEvent = Math.max(...events);
  if (!/^\d+ keys Right$/m.test(text)) fail(`the downloaded run ends before the moves:\n${text}`);
  const runner = runnerTrace(text, ['--frames', String(Math.min(lastEvent + 30, Math.max(...played.keys())))]);
  // The page wrote the digest of the same game files the runner has.
  if (/other game files/.test(runner.output)) fail('the page\'s run names other game files: ' + runner.output);
  const n = compareTraces(runner.lines, played, 'the downloaded run');
  console.log(`runs: ${links.length} listed after a restart, the scaling remembered; the download replays ${n} frames as played`);
  await browser.close();
  server.close();
}

// The page's font is cut to the characters the game can draw: every character drawn in a whole
// game and a game lost, in both languages, is in it, and the kit draws those frames with it
// exactly as with the whole face.
async function font() {
  const subset = path.join(process.env.BRAKMOOR_FONT_BUILD || path.join(root, 'build-web/cmake/web'), 'font/ipag.ttf');
  if (!fs.existsSync(subset)) fail(`no font subset at ${subset}: build the site first`);
  const { script, frame } = wholeGameScript(12);
  const z = frame + 470;
  const whole = `${script}${z} keys Z\n${z + 1} keys\n${z + 10} close\n`;
  const lost = '3 keys R\n4 keys\n6000 close\n';
  const runs = [];
  for (const lang of ['ja', 'en']) for (const [what, input] of [['whole game', whole], ['game lost', lost]]) {
    const run = runnerTrace(input, ['--lang', lang]);
    const scenes = new Set([...run.lines.values()].map((l) => JSON.parse(l).scene));
    if (what === 'game lost' && !scenes.has(5)) fail('the lost game never reached the game over');
    runs.push({ lang, input, lines: run.lines });
  }
  const cmap = spawnSync('/usr/bin/python3', ['-c',
    'import sys, json; from fontTools.ttLib import TTFont; print(json.dumps(sorted(TTFont(sys.argv[1]).getBestCmap())))', subset],
    { encoding: 'utf8' });
  if (cmap.status !== 0) fail('fontTools could not read the subset: ' + cmap.stderr);
  const inFont = new Set(JSON.parse(cmap.stdout));
  const drawn = new Set();
  const textFrames = [];  // per run, frames whose texts differ from the frame before
  for (const run of runs) {
    let before = '';
    run.frames = [];
    for (const [f, line] of run.lines) {
      const texts = JSON.parse(line).texts;
      for (const t of texts) for (const c of t.text) drawn.add(c.codePointAt(0));
      const now = JSON.stringify(texts);
      if (texts.length && now !== before) run.frames.push(f);
      before = now;
    }
    textFrames.push(...run.frames);
  }
  // Line breaks are layout, not glyphs (the pictures below cover them too).
  const missing = [...drawn].filter((c) => c >= 0x20 && !inFont.has(c));
  if (missing.length) fail('drawn but not in the subset: ' + missing.map((c) => 'U+' + c.toString(16)).join(' '));
  // The same frames drawn with the whole face and with the subset only, then with no font at all
  // (which must differ, or the comparison shows nothing).
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'brakmoor-font-'));
  const config = (name, dir) => {
    fs.mkdirSync(path.join(work, name + '-fonts'), { recursive: true });
    if (dir) fs.copyFileSync(dir, path.join(work, name + '-fonts', 'ipag.ttf'));
    const file = path.join(work, name + '.conf');
    fs.writeFileSync(file, `<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "fonts.dtd">\n<fontconfig><dir>${work}/${name}-fonts</dir><cachedir>${work}/${name}-cache</cachedir></fontconfig>\n`);
    return file;
  };
  const faces = { whole: config('whole', '/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf'), subset: config('subset', subset), none: config('none', null) };
  let compared = 0, controlDiffers = false;
  for (const run of runs) {
    const picked = run.frames.filter((_, i) => i % Math.ceil(run.frames.length / 25 || 1) === 0);
    const shots = {};
    for (const [face, conf] of Object.entries(faces)) {
      const args = ['--lang', run.lang, '--frames', String(Math.max(...picked) + 1)];
      for (const f of picked) args.push('--screenshot', `${f}:${work}/${face}-${run.lang}-${f}.png`);
      const dir = fs.mkdtempSync(path.join(work, 'run-'));
      fs.writeFileSync(path.join(dir, 'input.txt'), run.input);
      const r = spawnSync(replay, ['--input', path.join(dir, 'input.txt'), ...args],
        { cwd: root, encoding: 'utf8', env: { ...process.env, SDL_AUDIODRIVER: 'dummy', FONTCONFIG_FILE: conf } });
      if (r.status !== 0) fail('brakmoor-replay failed: ' + r.stderr);
      shots[face] = picked.map((f) => pngPixels(`${work}/${face}-${run.lang}-${f}.png`));
    }
    picked.forEach((f, i) => {
      if (!shots.whole[i].equals(shots.subset[i])) fail(`${run.lang} frame ${f}: the subset draws otherwise than the whole face`);
      if (!shots.whole[i].equals(shots.none[i])) controlDiffers = true;
      ++compared;
    });
  }
  if (!controlDiffers) fail('the frames look the same without any font: the comparison shows nothing');
  console.log(`font: ${drawn.size} characters drawn, all in the subset (${inFont.size}); ${compared} frames with text identical`);
}

// What cannot be used is told in one line in the page, and the game plays on from its title.
async function messages() {
  const browser = await launch();
  for (const [query, expected, missing, extra] of [
    ['?lang=xx', /--lang/],
    ['?record=2', /record takes 0 or 1/],
    ['?trace=yes', /trace takes 0 or 1/],
    ['?play=nothing.txt', /recording at nothing\.txt cannot be read/],
    ['?play=bad.txt', /recording is not one \(line 2/, [], { '/bad.txt': '3 keys R\nthree keys\n' }],
    ['?record=0', /did not arrive \(music\/水底の牢獄\.mp3/, ['/music/水底の牢獄.mp3']],
  ]) {
    const server = await serve({ missing, extra });
    const page = await open(browser, server.base + query);
    await waitFor(`${query}: the title`, () => shown(page), 60);
    const line = await waitFor(`${query}: the message`, () => page.evaluate(() => {
      const m = document.getElementById('message');
      return !m.hidden && m.textContent;
    }), 30);
    if (!expected.test(line)) fail(`${query}: the message says "${line}"`);
    await waitFor(`${query}: the game going on`, async () => (await frames(page)) > 30, 30);
    console.log(`${query}: "${line}"`);
    await page.close();
    server.close();
  }
  await browser.close();
}

// A browser that holds sound back until a gesture: the game runs silently meanwhile, with no
// message, and the first key press lets the music play.
async function sound() {
  const server = await serve();
  const browser = await launch({ args: ['--autoplay-policy=document-user-activation-required'] });
  const page = await open(browser, server.base + '?record=0');
  await waitFor('the title', async () => (await frames(page)) > 60, 60);
  const before = await page.evaluate(() => Module.SDL2.audioContext.state);
  if (before !== 'suspended') fail(`the sound output was ${before} before any key press`);
  const line = await page.evaluate(() => !document.getElementById('message').hidden && document.getElementById('message').textContent);
  if (line) fail(`a message while the sound waits: ${line}`);
  await page.keyboard.press('KeyZ');
  await waitFor('the sound output running', () => page.evaluate(() => Module.SDL2.audioContext.state === 'running'), 10);
  console.log('sound: suspended until the first key press, then running; no message');
  await browser.close();
  server.close();
}

const cases = { title, trace_stage1: traceStage1, whole_game: wholeGame, input, hidden, runs, font, messages, sound };
const name = process.argv[2];
if (!cases[name]) fail('usage: node page_test.mjs ' + Object.keys(cases).join('|'));
const watchdog = setTimeout(() => fail('the test took too long'), 1500 * 1000);
cases[name]().then(() => { clearTimeout(watchdog); console.log('1 passed, 0 failed'); process.exit(0); },
  (e) => fail(e.stack || String(e)));
