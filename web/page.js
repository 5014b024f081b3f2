// The page around the game (pasted before the program's own script): loading progress, the
// canvas and its scaling, keys, pads and touch buttons, the browser's storage, the page
// parameters and the one-line messages. The backend (platform/backend_web.cpp) calls into
// Module.page once per frame.
(function () {
  'use strict';
  const $ = (id) => document.getElementById(id);
  const params = new URLSearchParams(location.search);
  const canvas = $('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const persist = '/persist';
  const runsFolder = persist + '/state/brakmoor/runs';
  let storage = false;  // the browser's storage holds /persist
  let image = null;

  // One line at the top of the page: the latest thing the player should know. Never a blank page.
  function message(text) {
    const line = $('message');
    line.textContent = text;
    line.hidden = !text;
    if (text) console.warn(text);
  }
  window.addEventListener('error', (e) => message('Brakmoor stopped: ' + (e.message || 'an error in the page')));
  window.addEventListener('unhandledrejection', (e) => message('Brakmoor stopped: ' + (e.reason && e.reason.message || e.reason)));
  if (typeof WebAssembly !== 'object') {
    message('This browser cannot run Brakmoor: it has no WebAssembly.');
    return;
  }

  // --- Keys by their position: KeyboardEvent.code to the game's DirectInput codes ---
  const codes = { Escape: 0x01, Minus: 0x0C, Equal: 0x0D, Backspace: 0x0E, Tab: 0x0F, BracketLeft: 0x1A,
    BracketRight: 0x1B, Enter: 0x1C, ControlLeft: 0x1D, Semicolon: 0x27, Quote: 0x28, Backquote: 0x29,
    ShiftLeft: 0x2A, Backslash: 0x2B, Comma: 0x33, Period: 0x34, Slash: 0x35, ShiftRight: 0x36,
    NumpadMultiply: 0x37, AltLeft: 0x38, Space: 0x39, CapsLock: 0x3A, F11: 0x57, F12: 0x58, Numpad7: 0x47,
    Numpad8: 0x48, Numpad9: 0x49, NumpadSubtract: 0x4A, Numpad4: 0x4B, Numpad5: 0x4C, Numpad6: 0x4D,
    NumpadAdd: 0x4E, Numpad1: 0x4F, Numpad2: 0x50, Numpad3: 0x51, Numpad0: 0x52, NumpadDecimal: 0x53,
    NumpadEnter: 0x9C, ControlRight: 0x9D, NumpadDivide: 0xB5, AltRight: 0xB8, Home: 0xC7, ArrowUp: 0xC8,
    PageUp: 0xC9, ArrowLeft: 0xCB, ArrowRight: 0xCD, End: 0xCF, ArrowDown: 0xD0, PageDown: 0xD1,
    Insert: 0xD2, Delete: 0xD3 };
  '1234567890'.split('').forEach((d, i) => { codes['Digit' + d] = 0x02 + i; });
  'QWERTYUIOP'.split('').forEach((c, i) => { codes['Key' + c] = 0x10 + i; });
  'ASDFGHJKL'.split('').forEach((c, i) => { codes['Key' + c] = 0x1E + i; });
  'ZXCVBNM'.split('').forEach((c, i) => { codes['Key' + c] = 0x2C + i; });
  for (let i = 0; i < 10; ++i) codes['F' + (i + 1)] = 0x3B + i;

  // The window's default player keys: W, A, S and D move as the arrows do; P or Pause pauses.
  const playerKeys = { KeyW: 'ArrowUp', KeyA: 'ArrowLeft', KeyS: 'ArrowDown', KeyD: 'ArrowRight' };
  const pauses = (e) => e.code === 'KeyP' || e.code === 'Pause';

  const held = new Set(), pressed = new Set(), toggles = new Set();
  const togglesFullscreen = (e) => e.code === 'F11' ||
    ((e.code === 'Enter' || e.code === 'NumpadEnter') && e.altKey && !e.ctrlKey && !e.metaKey && !e.shiftKey);
  window.addEventListener('keydown', (e) => {
    if (togglesFullscreen(e)) {
      e.preventDefault();
      toggles.add(e.code);
      if (!e.repeat) toggleFullscreen();
      return;
    }
    if (pauses(e) && !e.ctrlKey && !e.metaKey && !e.altKey) {
      e.preventDefault();
      if (!e.repeat && page.shown) setPaused(!paused);
      return;
    }
    if (!(e.code in codes) || e.ctrlKey || e.metaKey) return;
    // Arrows and the space bar move the player, never the page.
    if (e.target === document.body || e.target === canvas || e.target === document.documentElement) e.preventDefault();
    held.add(e.code);
    // A press while the game stands still is dropped; a key still held when it goes on counts.
    if (page.active()) pressed.add(e.code);
  });
  window.addEventListener('keyup', (e) => { held.delete(e.code); toggles.delete(e.code); });
  // Arrows and space never scroll the page, whatever has the focus.
  window.addEventListener('keydown', (e) => {
    if (['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Space', 'PageUp', 'PageDown'].includes(e.code)) e.preventDefault();
  }, { capture: true });

  // --- Active: shown, focused and not paused, as the window ---
  let focused = true, paused = false;
  function setPaused(on) {
    paused = on;
    $('paused').hidden = !on;
    activityChanged();
  }
  let wakeFrame = null;
  function activityChanged() {
    if (!page.active()) {
      held.clear();
      touchHeld = 0;
      if (wakeFrame) { const w = wakeFrame; wakeFrame = null; w(); }
      sync();
    }
  }
  window.addEventListener('blur', () => { focused = false; activityChanged(); });
  window.addEventListener('focus', () => { focused = true; });
  document.addEventListener('visibilitychange', activityChanged);
  window.addEventListener('pagehide', () => sync());

  // --- Touch buttons: the pad's D-pad, A and B ---
  const touchBits = { Up: 1 << 4, Down: 1 << 5, Left: 1 << 6, Right: 1 << 7, A: 1 << 0, B: 1 << 1 };
  let touchHeld = 0, touchPressed = 0;
  const touchScreen = (navigator.maxTouchPoints || 0) > 0 || matchMedia('(pointer: coarse)').matches;
  document.querySelectorAll('#touch button').forEach((button) => {
    const bit = touchBits[button.getAttribute('aria-label')];
    const down = (e) => { e.preventDefault(); touchHeld |= bit; touchPressed |= bit; };
    const up = (e) => { e.preventDefault(); touchHeld &= ~bit; };
    button.addEventListener('pointerdown', down);
    button.addEventListener('pointerup', up);
    button.addEventListener('pointercancel', up);
    button.addEventListener('pointerleave', up);
    button.addEventListener('touchstart', (e) => e.preventDefault(), { passive: false });
    button.addEventListener('contextmenu', (e) => e.preventDefault());
  });
  document.body.classList.toggle('touch', touchScreen);

  // --- Screen: the largest whole multiple (or as large as fits), crisp at any pixel ratio ---
  const scalingNames = ['integer', 'fit', 'smooth'];
  let scaling = 0, chosenScaling = -1;
  function layout() {
    const area = $('stage').getBoundingClientRect();
    const ratio = window.devicePixelRatio || 1;
    const w = canvas.width, h = canvas.height;
    const most = Math.min(area.width * ratio / w, area.height * ratio / h);
    const scale = scaling === 0 ? Math.max(1, Math.floor(most)) : Math.max(most, 0.1);
    canvas.style.width = (w * scale / ratio) + 'px';
    canvas.style.height = (h * scale / ratio) + 'px';
    canvas.style.imageRendering = scaling === 2 ? 'auto' : 'pixelated';
  }
  window.addEventListener('resize', layout);
  $('scaling').addEventListener('change', (e) => {
    chosenScaling = scalingNames.indexOf(e.target.value);
    scaling = chosenScaling;
    layout();
  });
  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else if (document.documentElement.requestFullscreen)
      document.documentElement.requestFullscreen().catch((e) => message('Fullscreen was refused: ' + e.message));
  }
  $('fullscreen').addEventListener('click', () => { toggleFullscreen(); canvas.focus(); });
  document.addEventListener('fullscreenchange', layout);

  // --- Storage: settings and runs in the browser's IndexedDB, as files under /persist ---
  let syncing = false, syncAgain = false;
  function sync() {
    if (!storage) return;
    if (syncing) { syncAgain = true; return; }
    syncing = true;
    FS.syncfs(false, (err) => {
      syncing = false;
      if (err) { storage = false; message('The browser\'s storage cannot be written: settings and runs are not remembered.'); }
      listRuns();
      if (syncAgain) { syncAgain = false; sync(); }
    });
  }
  function listRuns() {
    const list = $('runs-list');
    let names = [];
    try { names = FS.readdir(runsFolder).filter((n) => /^\d{4}-\d\d-\d\d_\d{6}Z\.txt$/.test(n)).sort().reverse(); } catch (e) {}
    list.replaceChildren(...names.map((name) => {
      const item = document.createElement('li');
      const link = document.createElement('a');
      link.textContent = name;
      link.href = '#';
      link.download = 'brakmoor-' + name;
      link.addEventListener('click', (e) => {
        const data = FS.readFile(runsFolder + '/' + name);
        link.href = URL.createObjectURL(new Blob([data], { type: 'text/plain' }));
      });
      item.appendChild(link);
      return item;
    }));
    $('runs-none').hidden = names.length > 0;
  }
  $('runs').addEventListener('click', () => { listRuns(); $('runs-panel').hidden = !$('runs-panel').hidden; });

  // --- Music: every piece but the title's arrives after the start, the first stage's first ---
  // Until the list itself has arrived, every piece not yet here counts as on its way.
  const pending = new Set();
  let musicListed = false;
  const filePending = (path) => pending.has(path) ||
    (!musicListed && path.startsWith('music/') && !FS.analyzePath('/site/' + path).exists);
  let firstFrameShown = null;
  const firstFrame = new Promise((resolve) => { firstFrameShown = resolve; });
  function fetchMusic(list) {
    list.forEach((path) => pending.add(path));
    (async () => {
      // The title's own files first: the pieces follow once its first frame is up.
      await firstFrame;
      for (const path of list) {
        try {
          const response = await fetch(path.split('/').map(encodeURIComponent).join('/'));
          if (!response.ok) throw new Error('HTTP ' + response.status);
          FS.writeFile('/site/' + path, new Uint8Array(await response.arrayBuffer()));
        } catch (e) {
          message('A file did not arrive (' + path + ': ' + e.message + '): the game plays without it.');
        }
        pending.delete(path);
      }
    })();
  }

  const page = {
    active: () => !document.hidden && focused && !paused,
    nextFrame(wake) {
      const period = 1000 / 60;
      const now = performance.now();
      if (!page.due || now > page.due + 4 * period) page.due = now;
      page.due += period;
      wakeFrame = wake;
      const tick = (t) => {
        if (wakeFrame !== wake) return;
        if (t < page.due - 2) { requestAnimationFrame(tick); return; }
        wakeFrame = null;
        page.frames = (page.frames || 0) + 1;
        wake();
      };
      requestAnimationFrame(tick);
    },
    show(ptr, w, h) {
      if (!image || image.width !== w || image.height !== h) image = context.createImageData(w, h);
      const src = HEAPU32.subarray(ptr >> 2, (ptr >> 2) + w * h);
      const dst = new Uint32Array(image.data.buffer);
      for (let i = 0; i < src.length; ++i) {
        const v = src[i];
        dst[i] = 0xFF000000 | ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >>> 16) & 0xFF);
      }
      context.putImageData(image, 0, 0);
      if (!page.shown) {
        page.shown = true;
        $('loading').hidden = true;
        page.firstFrameMs = performance.now();
        firstFrameShown();
      }
    },
    sampleKeys(ptr) {
      HEAPU8.fill(0, ptr, ptr + 256);
      const key = (code) => codes[playerKeys[code] || code];
      for (const code of held) if (!toggles.has(code)) HEAPU8[ptr + key(code)] = 1;
      for (const code of pressed) if (!toggles.has(code)) HEAPU8[ptr + key(code)] = 1;
      pressed.clear();
    },
    pad(i, xPtr, yPtr) {
      if (i === 4) {
        if (!touchScreen) return -1;
        const bits = touchHeld | touchPressed;
        touchPressed = 0;
        return bits;
      }
      const pads = navigator.getGamepads ? navigator.getGamepads() : [];
      const pad = pads[i];
      if (!pad || !pad.connected) return -1;
      const on = (b) => pad.buttons[b] && pad.buttons[b].pressed;
      // The standard layout: A, B, Back, Start, then the D-pad; the left stick on axes 0 and 1.
      const bits = (on(0) ? 1 : 0) | (on(1) ? 2 : 0) | (on(8) ? 4 : 0) | (on(9) ? 8 : 0) |
        (on(12) ? 16 : 0) | (on(13) ? 32 : 0) | (on(14) ? 64 : 0) | (on(15) ? 128 : 0);
      const axis = (a) => Math.max(-32768, Math.min(32767, Math.round((pad.axes[a] || 0) * 32767)));
      HEAP32[xPtr >> 2] = axis(0);
      HEAP32[yPtr >> 2] = axis(1);
      return bits;
    },
    screenSize(w, h) { canvas.width = w; canvas.height = h; image = null; layout(); },
    filePending,
    takeScaling() { const s = chosenScaling; chosenScaling = -1; return s; },
    scaling(s) { scaling = s; $('scaling').value = scalingNames[s]; layout(); },
    message,
    storageChanged: () => sync(),
  };
  Module.page = page;

  // --- Page parameters to the window's options ---
  const args = [];
  if (params.has('lang')) args.push('--lang', params.get('lang'));
  if (params.has('record')) {
    if (params.get('record') === '0') args.push('--no-record');
    else if (params.get('record') !== '1') message('brakmoor: record takes 0 or 1, not \'' + params.get('record') + '\'');
  }
  if (params.has('trace')) {
    if (params.get('trace') === '1') args.push('--trace', 'console');
    else if (params.get('trace') !== '0') message('brakmoor: trace takes 0 or 1, not \'' + params.get('trace') + '\'');
  }
  Module.arguments = args;
  Module.print = (text) => console.log(text);
  Module.printErr = (text) => console.warn(text);
  Module.onAbort = (what) => message('Brakmoor stopped: ' + what);
  Module.setStatus = (text) => {
    const m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text || '');
    if (m) $('progress').value = Number(m[1]) / Number(m[2]);
  };
  const timeOut = setTimeout(() => { if (!page.shown) message('Brakmoor is still loading: a file may have failed to arrive.'); }, 30000);

  // Started as soon as the program's script has run, while the program and its files are still
  // arriving: the browser's storage opened, the recording to watch and the music list fetched,
  // and the sound output made (a browser takes some hundreds of milliseconds to set it up; SDL
  // takes it over). Files are written only once the program's memory is there, in preRun.
  let playData = null;
  Module.preInit = [() => {
    FS.mkdirTree('/site/music');
    FS.chdir('/site');
    const languages = (navigator.languages && navigator.languages.length ? navigator.languages : [navigator.language || ''])
      .map((l) => l.replace('-', '_')).filter((l) => l);
    ENV.LANGUAGE = languages.join(':');
    ENV.LANG = (languages[0] || 'C') + '.UTF-8';
    ENV.XDG_CONFIG_HOME = persist + '/config';
    ENV.XDG_STATE_HOME = persist + '/state';
    try { if (window.indexedDB) IDBFS.getDB(persist, () => {}); } catch (e) {}
    if (params.has('play')) {
      const url = params.get('play');
      playData = fetch(url).then((r) => {
        if (!r.ok) throw new Error('HTTP ' + r.status);
        return r.arrayBuffer();
      }).catch((e) => { message('brakmoor: the recording at ' + url + ' cannot be read: ' + e.message); return null; });
    }
    fetch('music.json').then((r) => r.json()).then(fetchMusic)
      .catch((e) => message('The list of music did not arrive (' + e.message + '): the game plays without it.'))
      .finally(() => { musicListed = true; });
    try {
      const Context = window.AudioContext || window.webkitAudioContext;
      if (Context) {
        const audio = new Context();
        Module.SDL2 = { audioContext: audio };
        // A browser may hold the sound back until the player first presses or touches something.
        const resume = () => { if (audio.state === 'suspended') audio.resume().catch(() => {}); };
        for (const event of ['keydown', 'mousedown', 'pointerdown', 'touchstart'])
          document.addEventListener(event, resume, { capture: true });
      }
    } catch (e) {}
  }];
  // The file packager's own steps may be in this list already.
  Module.preRun = Module.preRun || [];
  Module.preRun.push(() => {
    FS.mkdir(persist);
    const memoryOnly = (why) => {
      storage = false;
      message('The browser\'s storage is not available (' + why + '): settings and runs are not remembered.');
    };
    try {
      if (!window.indexedDB) throw new Error('no IndexedDB');
      FS.mount(IDBFS, {}, persist);
      addRunDependency('storage');
      FS.syncfs(true, (err) => {
        if (err) memoryOnly(err.message || String(err)); else storage = true;
        removeRunDependency('storage');
      });
    } catch (e) {
      memoryOnly(e.message);
    }
    if (playData) {
      addRunDependency('play');
      playData.then((data) => {
        if (!data) return;
        FS.writeFile('/tmp/play.txt', new Uint8Array(data));
        Module.arguments.push('--play', '/tmp/play.txt');
      }).finally(() => removeRunDependency('play'));
    }
  });
  Module.onRuntimeInitialized = () => { page.runtimeMs = performance.now(); };
  Module.postRun = Module.postRun || [];
  Module.postRun.push(() => clearTimeout(timeOut));
  setInterval(() => { if (page.active()) sync(); }, 5000);
})();
