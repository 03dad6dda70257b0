// Audio elements for tests without a media stack: they record what was played
// and at which volume, and can refuse to play.
interface PlayedSound {
  src: string;
  volume: number;
}

export class FakeAudio {
  static played: PlayedSound[] = [];
  static refusePlay = false;
  src: string;
  preload = '';
  volume = 1;
  loaded = false;
  private readonly listeners = new Map<string, Set<() => void>>();

  constructor(src = '') {
    this.src = src;
  }

  load(): void {
    this.loaded = true;
  }

  cloneNode(): FakeAudio {
    const clone = new FakeAudio(this.src);
    clone.preload = this.preload;
    return clone;
  }

  play(): Promise<void> {
    if (FakeAudio.refusePlay) return Promise.reject(new Error('NotAllowedError'));
    FakeAudio.played.push({ src: this.src, volume: this.volume });
    return Promise.resolve();
  }

  addEventListener(name: string, listener: () => void): void {
    if (!this.listeners.has(name)) this.listeners.set(name, new Set());
    this.listeners.get(name)!.add(listener);
  }

  removeEventListener(name: string, listener: () => void): void {
    this.listeners.get(name)?.delete(listener);
  }

  dispatch(name: string): void {
    for (const listener of [...(this.listeners.get(name) ?? [])]) listener();
  }

  listenerCount(): number {
    return [...this.listeners.values()].reduce((sum, set) => sum + set.size, 0);
  }

  static reset(): void {
    FakeAudio.played = [];
    FakeAudio.refusePlay = false;
  }
}
