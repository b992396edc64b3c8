/** The abort handles of the running requests, by session id and reply id. */
export class ControllerRegistry {
  private readonly controllers = new Map<string, AbortController>();
  private readonly listeners = new Set<() => void>();

  /** Hears every add and remove (the stop button follows `hasPending`). */
  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => void this.listeners.delete(listener);
  }

  static key(sessionId: string, messageId: string): string {
    return `${sessionId},${messageId}`;
  }

  /** Stores the handle of a request that started; returns its key. */
  add(sessionId: string, messageId: string, controller: AbortController): string {
    const key = ControllerRegistry.key(sessionId, messageId);
    this.controllers.set(key, controller);
    this.notify();
    return key;
  }

  /** Stops the request of one reply, if it is running. */
  stop(sessionId: string, messageId: string): void {
    this.controllers.get(ControllerRegistry.key(sessionId, messageId))?.abort();
  }

  /** Stops the requests running for one session (one that is gone for good). */
  stopSession(sessionId: string): void {
    const prefix = `${sessionId},`;
    this.controllers.forEach((controller, key) => key.startsWith(prefix) && controller.abort());
  }

  /** Stops every running request; each entry leaves when its request has ended. */
  stopAll(): void {
    this.controllers.forEach((controller) => controller.abort());
  }

  hasPending(): boolean {
    return this.controllers.size > 0;
  }

  has(sessionId: string, messageId: string): boolean {
    return this.controllers.has(ControllerRegistry.key(sessionId, messageId));
  }

  remove(sessionId: string, messageId: string): void {
    if (this.controllers.delete(ControllerRegistry.key(sessionId, messageId))) this.notify();
  }

  private notify() {
    this.listeners.forEach((listener) => listener());
  }
}

/** The one registry of the running chat requests. */
export const chatControllers = new ControllerRegistry();
