// A local storage for benchmarks run outside a page: every write really copies the text,
// as the webview's storage does, so the cost of saving the chat store is counted.
class MemoryStorage {
  private items = new Map<string, string>();
  get length() {
    return this.items.size;
  }
  key(index: number) {
    return [...this.items.keys()][index] ?? null;
  }
  getItem(key: string) {
    return this.items.get(key) ?? null;
  }
  setItem(key: string, value: string) {
    this.items.set(key, String(value).slice(0));
  }
  removeItem(key: string) {
    this.items.delete(key);
  }
  clear() {
    this.items.clear();
  }
}

(globalThis as { localStorage?: unknown }).localStorage = new MemoryStorage();
