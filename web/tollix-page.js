// The page's half of the browser game (engine/platform/page_web.cpp is the other): it starts the program with
// the page's arguments, keeps the storage folder in IndexedDB, hands the game its pointer, text field, viewport
// and visibility, and shows the pictures the game sends. Loaded as a file of its own: the service's policy allows
// no inline script.
'use strict';

(function () {
  const STORAGE = '/tollix';  // also the name of IDBFS's database
  const game = document.getElementById('game');
  const paint = game.getContext('2d', { alpha: false });
  const field = document.getElementById('field');
  const status = document.getElementById('status');
  const params = new URLSearchParams(location.search);
  // A phone or tablet: a finger is the main pointer. Such a page fits the view to the display's shape.
  const handheld = matchMedia('(pointer: coarse)').matches && navigator.maxTouchPoints > 0;

  let running = false;  // main() has been entered: the exported functions may be called
  let sent = { w: 0, h: 0, ratio: 0 };

  function viewport() {
    return { w: window.innerWidth, h: window.innerHeight, ratio: window.devicePixelRatio || 1 };
  }

  function sendViewport(force) {
    const v = viewport();
    if (!force && v.w === sent.w && v.h === sent.h && v.ratio === sent.ratio) return;
    // A phone's keyboard shrinks the viewport while the name is typed: the view keeps its size then.
    if (!force && document.activeElement === field && v.w === sent.w) return;
    sent = v;
    if (running) Module._tollix_page_viewport(v.w, v.h, v.ratio);
  }

  // --- storage: the game's folder lives in IndexedDB ------------------------------------------------------------

  let syncing = false, again = false, keeping = true;
  const kept = { count: 0, failed: 0, aside: '' };

  function keep() {
    if (!running || !keeping) return;
    if (syncing) {
      again = true;
      return;
    }
    syncing = true;
    FS.syncfs(false, function (err) {
      syncing = false;
      if (err) {
        kept.failed++;
        console.warn('Tollix: could not keep the storage folder: ' + err);
      } else {
        kept.count++;
      }
      if (again) {
        again = false;
        keep();
      }
    });
  }

  function stamp() {
    const d = new Date(), two = (n) => String(n).padStart(2, '0');
    return d.getUTCFullYear() + two(d.getUTCMonth() + 1) + two(d.getUTCDate()) + '-' + two(d.getUTCHours()) +
      two(d.getUTCMinutes()) + two(d.getUTCSeconds());
  }

  function request(r) {
    return new Promise(function (resolve, reject) {
      r.onsuccess = () => resolve(r.result);
      r.onerror = () => reject(r.error);
    });
  }

  // A database the game cannot read (damaged, or another program's under our name) is copied whole under
  // "NAME.unreadable-STAMP" and deleted, as the desktop keeps an unreadable settings file aside; the game then
  // starts from its defaults. If the copy fails the original stays and nothing is kept this visit.
  async function setAside(name) {
    const db = await request(indexedDB.open(name));
    const stores = Array.from(db.objectStoreNames);
    const records = {};
    if (stores.length) {
      const tx = db.transaction(stores, 'readonly');
      await Promise.all(stores.map(async function (s) {
        const st = tx.objectStore(s);
        const keys = await request(st.getAllKeys());
        const values = await request(st.getAll());
        records[s] = keys.map((k, i) => [k, values[i]]);
      }));
    }
    const version = db.version;
    db.close();
    let aside = name + '.unreadable-' + stamp();
    const existing = indexedDB.databases ? (await indexedDB.databases()).map((d) => d.name) : [];
    for (let n = 2; existing.indexOf(aside) >= 0; n++) aside = name + '.unreadable-' + stamp() + '-' + n;
    const open = indexedDB.open(aside, version || 1);
    open.onupgradeneeded = function () {
      for (const s of stores) open.result.createObjectStore(s);
    };
    const copy = await request(open);
    if (stores.length) {
      const tx = copy.transaction(stores, 'readwrite');
      for (const s of stores) for (const [k, v] of records[s]) tx.objectStore(s).put(v, k);
      await new Promise(function (resolve, reject) {
        tx.oncomplete = resolve;
        tx.onerror = () => reject(tx.error);
        tx.onabort = () => reject(tx.error);
      });
    }
    copy.close();
    await new Promise(function (resolve, reject) {
      const del = indexedDB.deleteDatabase(name);
      del.onsuccess = resolve;
      del.onerror = () => reject(del.error);
      del.onblocked = resolve;  // deleted once the last connection closes
    });
    return aside;
  }

  function mountStorage() {
    FS.mkdir(STORAGE);
    FS.mount(IDBFS, {}, STORAGE);
    addRunDependency('tollix-storage');
    FS.syncfs(true, function (err) {
      if (!err) return removeRunDependency('tollix-storage');
      console.warn('Tollix: the stored game cannot be read (' + err + ')');
      // IDBFS keeps its connection: closed, or the database could not be deleted.
      if (IDBFS.dbs && IDBFS.dbs[STORAGE]) {
        IDBFS.dbs[STORAGE].close();
        delete IDBFS.dbs[STORAGE];
      }
      setAside(STORAGE).then(function (aside) {
        kept.aside = aside;
        console.warn('Tollix: kept it as ' + aside + ' and starting afresh.');
        // Whatever the failed load left in the folder goes with the old database.
        FS.unmount(STORAGE);
        FS.mount(IDBFS, {}, STORAGE);
      }, function (e) {
        kept.failed++;
        console.warn('Tollix: could not keep it aside (' + e + '); this visit is not kept.');
        FS.unmount(STORAGE);
        FS.mount(MEMFS, {}, STORAGE);
        keeping = false;
      }).finally(function () {
        removeRunDependency('tollix-storage');
      });
    });
  }

  // --- what the game sends ---------------------------------------------------------------------------------

  let image = null, imagePtr = 0, imageBuffer = null, placed = '';

  // The picture's changed rectangles (device pixels) into the canvas; the canvas placed where the game's
  // letterbox puts it, the bars around it in the frame's own colour.
  function present(ptr, w, h, rects, n, bx, by, bw, bh, bars, fresh) {
    if (game.width !== w || game.height !== h) {
      game.width = w;
      game.height = h;
      fresh = 1;
    }
    const r = sent.ratio || 1;
    const place = bx + ',' + by + ',' + bw + ',' + bh + ',' + r;
    if (place !== placed) {
      placed = place;
      game.style.left = bx / r + 'px';
      game.style.top = by / r + 'px';
      game.style.width = bw / r + 'px';
      game.style.height = bh / r + 'px';
    }
    document.body.style.background = '#' + bars.toString(16).padStart(6, '0');
    if (!image || imagePtr !== ptr || imageBuffer !== HEAPU8.buffer || image.width !== w || image.height !== h) {
      image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, ptr, w * h * 4), w, h);
      imagePtr = ptr;
      imageBuffer = HEAPU8.buffer;
      fresh = 1;
    }
    if (fresh) {
      paint.putImageData(image, 0, 0);
      return;
    }
    for (let i = 0; i < n; i++) {
      const at = (rects >> 2) + 4 * i;
      paint.putImageData(image, 0, 0, HEAP32[at], HEAP32[at + 1], HEAP32[at + 2], HEAP32[at + 3]);
    }
  }

  // What the game wants of the field: 0 nothing, 1 text typed (the focus ring rests on the closed box, which the
  // first character opens), 2 every key (the box is open).
  let fieldWants = 0;

  // The text field over the game's name box (CSS pixels); focused while the game wants text.
  function placeField(offered, open, x, y, w, h, text) {
    fieldWants = offered ? open : 0;
    if (!offered) {
      field.style.display = 'none';
      if (document.activeElement === field) field.blur();
      return;
    }
    field.style.display = 'block';
    field.style.left = x + 'px';
    field.style.top = y + 'px';
    field.style.width = w + 'px';
    field.style.height = h + 'px';
    if (open) {
      if (field.value !== text) field.value = text;
      if (document.activeElement !== field) field.focus({ preventScroll: true });
    } else if (document.activeElement === field) {
      field.blur();
    }
  }

  function download(file) {
    const a = document.createElement('a');
    a.href = URL.createObjectURL(file);
    a.download = file.name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 60000);
  }

  const shared = [];  // what was handed on, for the tests

  async function share(png, text) {
    const file = png.length ? new File([png], 'tollix-score.png', { type: 'image/png' }) : null;
    const data = file ? { files: [file], text: text } : { text: text };
    if (navigator.share && navigator.canShare && navigator.canShare(data)) {
      try {
        await navigator.share(data);
        shared.push({ kind: 'web_share', bytes: png.length, text: text });
        return;
      } catch (e) {
        if (e && e.name === 'AbortError') return;  // the player closed the sheet
      }
    }
    if (file) download(file);
    if (text && navigator.clipboard) navigator.clipboard.writeText(text).catch(function () {});
    shared.push({ kind: 'download', bytes: png.length, text: text });
  }

  function canShareFiles() {
    try {
      const f = new File([new Uint8Array(1)], 'x.png', { type: 'image/png' });
      return !!(navigator.share && navigator.canShare && navigator.canShare({ files: [f] }));
    } catch (e) {
      return false;
    }
  }

  const page = {
    handheld: handheld,
    kept: kept,
    shared: shared,
    firstFrameAt: 0,
    text: (which) => (which === 0 ? location.origin : canShareFiles() ? 'web_share' : 'download'),
    keep: keep,
    present: present,
    field: placeField,
    share: share,
    firstFrame: function () {
      page.firstFrameAt = performance.now();
      status.classList.add('gone');
    },
    // The audio context SDL made, once it has made one.
    audio: () => (window.Module && Module.SDL2 && Module.SDL2.audioContext) || contexts[0] || null,
    // The game's state dump, for the tests.
    state: () => (running ? JSON.parse(UTF8ToString(Module._tollix_page_state())) : { instances: [], globals: {} }),
    frameTimes: function () {
      const most = 4096, at = Module._malloc(most * 4);
      const n = Module._tollix_frame_times(at, most);
      const out = Array.from(HEAPF32.subarray(at >> 2, (at >> 2) + n));
      Module._free(at);
      return out;
    },
  };

  // --- the page's events -----------------------------------------------------------------------------------

  const kinds = { pointerdown: 0, pointermove: 1, pointerup: 2, pointercancel: 3 };
  for (const type of Object.keys(kinds)) {
    window.addEventListener(type, function (e) {
      if (!running) return;
      Module._tollix_page_pointer(kinds[type], e.pointerId, e.clientX, e.clientY);
      // The field takes its touch to open the keyboard; elsewhere nothing of the browser's own reacts.
      if (e.target !== field && type === 'pointerdown') e.preventDefault();
    }, { capture: true, passive: false });
  }
  document.addEventListener('contextmenu', (e) => e.preventDefault());

  // Sound starts with the player's first gesture, in every browser alike: most refuse it before one, and a
  // page that some let play at once would start with music nobody asked for. Contexts made before then (SDL
  // makes its own as the program starts) are held suspended.
  let gestured = false;
  const contexts = [];
  const NativeAudio = window.AudioContext || window.webkitAudioContext;
  if (NativeAudio) {
    const Held = class extends NativeAudio {
      constructor(options) {
        super(options);
        contexts.push(this);
        if (!gestured) this.suspend();
      }
    };
    window.AudioContext = Held;
    if (window.webkitAudioContext) window.webkitAudioContext = Held;
  }
  function wakeAudio() {
    gestured = true;
    for (const a of contexts) if (a.state === 'suspended') a.resume();
  }
  for (const type of ['pointerdown', 'pointerup', 'keydown', 'touchend'])
    window.addEventListener(type, wakeAudio, { capture: true });

  // The field's whole text, as C text (ccall copies it into the program's memory).
  const sendField = (enter) => Module.ccall('tollix_page_field', null, ['string', 'number'], [field.value, enter]);
  field.addEventListener('input', function () {
    if (running) sendField(0);
  });
  // A key that types into a field (a character, or the editing of one), rather than one that acts.
  const types = (e) => e.isComposing || e.key === 'Process' || e.key === 'Dead' ||
    (e.key.length === 1 && !e.ctrlKey && !e.metaKey && !e.altKey);
  // The field's keys are the field's: SDL listens on the window and would type them a second time. While the box
  // is closed, the keys that do not type pass on to the game untouched by the field (Tab moves the focus ring, not
  // the page's focus), as on the desktop; while it is open the box owns them all.
  for (const type of ['keydown', 'keyup', 'keypress']) {
    field.addEventListener(type, function (e) {
      if (e.key === 'Enter') {
        e.stopPropagation();
        if (type === 'keydown' && running) {
          e.preventDefault();
          sendField(1);
        }
        return;
      }
      if (fieldWants !== 2 && !types(e)) {
        e.preventDefault();
        return;
      }
      e.stopPropagation();
      if (e.key === 'Tab') e.preventDefault();
    });
  }
  // Text typed while the game wants it goes into the field even when the page's focus left it (a click beside
  // the game, the window left and come back): focused during its keydown, the field receives the character.
  window.addEventListener('keydown', function (e) {
    if (!running || fieldWants === 0 || e.target === field || document.activeElement === field || !types(e)) return;
    field.focus({ preventScroll: true });
    e.stopPropagation();
  }, { capture: true });

  window.addEventListener('resize', () => sendViewport(false));
  if (screen.orientation) screen.orientation.addEventListener('change', () => sendViewport(false));
  document.addEventListener('visibilitychange', function () {
    if (running) Module._tollix_page_visible(document.hidden ? 0 : 1);
    if (document.hidden) keep();
  });
  window.addEventListener('pagehide', keep);

  // --- start -----------------------------------------------------------------------------------------------

  // Whatever the address says is handed on: the game refuses an id that is none, and says so.
  function replayOf(hash) {
    const h = new URLSearchParams(hash.replace(/^#/, ''));
    if (!h.has('replay')) return null;
    return { id: h.get('replay').slice(0, 40) || '-', name: Array.from(h.get('name') || '').slice(0, 20).join('') };
  }

  const v = viewport();
  const args = ['--os', 'web', '--storage', STORAGE,
    '--display', Math.round(v.w * v.ratio) + 'x' + Math.round(v.h * v.ratio)];
  if (handheld) args.push('--handheld');
  if (params.has('verbose')) args.push('--verbose');  // the game's debug lines in the console
  if (params.has('offline')) args.push('--offline');
  for (const name of ['seed', 'lang', 'http-timeout', 'speed'])
    if (params.has(name)) args.push('--' + name, params.get(name));
  // #replay=ID (the online tables' link to a verified result): the game fetches that result's recorded game from
  // this origin and plays it back; &name= is who played it, as the tables show it.
  const watch = replayOf(location.hash);
  if (watch) {
    args.push('--replay', watch.id);
    if (watch.name) args.push('--replay-name', watch.name);
  }
  // Another replay asked for while the game runs: the page starts again with it.
  window.addEventListener('hashchange', function () {
    if (replayOf(location.hash)) location.reload();
  });

  window.Module = {
    arguments: args,
    canvas: document.getElementById('canvas'),  // SDL's, never shown: the game draws into #game itself
    tollixPage: page,
    preRun: [mountStorage],
    onRuntimeInitialized: function () {
      running = true;
      sendViewport(true);
    },
    print: (t) => console.log(t),
    printErr: (t) => console.warn(t),
    onAbort: function (what) {
      status.classList.remove('gone');
      status.textContent = 'Tollix stopped: ' + what;
    },
  };
  const script = document.createElement('script');
  script.src = 'tollix.js';
  document.body.appendChild(script);
})();
