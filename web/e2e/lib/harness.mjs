// The registry the test files fill: `test(name, fn)`. Each test gets a fresh
// browser context (so fresh local storage) through `newPage`.
const registered = [];
let currentFile = "";

export const DEFAULT_TIMEOUT_MS = 60_000;

/** Registers a browser test. `fn` receives { newPage, baseUrl, urls }. */
export function test(name, fn, { timeout = DEFAULT_TIMEOUT_MS } = {}) {
  registered.push({ name, fn, timeout, file: currentFile });
}

export function setCurrentFile(file) {
  currentFile = file;
}

export function registeredTests() {
  return registered;
}
