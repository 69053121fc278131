// Driving the browser game as a player: where the game's things are on the page (from its state dump, through
// the same view and picture the game draws with), and touches on them.
export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The phone of the tests: 390 x 844 CSS pixels, 3 device pixels each, a touch screen.
export const PHONE = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
export const PHONE_AGENT = 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) ' +
  'Chrome/120.0 Mobile Safari/537.36';

// A scene point of the state dump as CSS pixels of the page.
export function cssOf(state, x, y, ratio) {
  const v = state.view, pic = state.window.picture;
  return { x: (pic.x + (x - v.x) * pic.w / v.w) / ratio, y: (pic.y + (y - v.y) * pic.h / v.h) / ratio };
}

export function instances(state, kind) {
  return state.instances.filter((i) => i.kind === kind);
}

// Runs `probe` (a function of the state dump) in the page until it gives something truthy.
export async function waitFor(browserState, probe, what, ms = 60000) {
  const until = Date.now() + ms;
  for (;;) {
    const state = await browserState();
    const got = probe(state);
    if (got) return got;
    if (Date.now() > until) throw new Error('waited ' + ms + ' ms for ' + what + '; scene ' + state.scene);
    await sleep(100);
  }
}

// A sum of the free tokens' values that makes the target: the places to tap, or null.
export function sumToTarget(state) {
  const target = state.globals.value_to_reach;
  const free = instances(state, 'token').filter((t) => t.fields.front_free === 1 && t.fields.my_number !== 23 &&
    !t.fields.moving && !t.fields.selected && t.fields.my_value > 0);
  free.sort((a, b) => b.fields.my_value - a.fields.my_value);
  const pick = [];
  function search(i, left) {
    if (left === 0) return true;
    for (let k = i; k < free.length; k++) {
      if (free[k].fields.my_value > left) continue;
      pick.push(free[k]);
      if (search(k + 1, left - free[k].fields.my_value)) return true;
      pick.pop();
    }
    return false;
  }
  return search(0, target) ? pick : null;
}
