// Where synthesised MP3 goes: a media element that starts playing while more audio arrives
// (MediaSource) and says when playback has ended. Webviews without MediaSource for MP3 play
// the whole file once it has arrived.

export interface AudioOutput {
  /** Resolves once the output can take audio. */
  ready: Promise<void>;
  append(bytes: Uint8Array): void;
  /** No more audio will come; playback ends after what has arrived. */
  end(): void;
  /** Resolves when playback has ended (or was cut off by `stop`, or could not start). */
  ended: Promise<void>;
  /** Cuts playback off now. */
  stop(): void;
}

export type AudioOutputFactory = () => AudioOutput;

const MP3 = "audio/mpeg";

/** Outputs that share one hidden (or the given, visible) audio element. */
export function mediaElementOutputs(element?: HTMLAudioElement): AudioOutputFactory {
  let audio = element;
  return () => {
    if (!audio) {
      audio = document.createElement("audio");
      audio.hidden = true;
      document.body.appendChild(audio);
    }
    return typeof MediaSource !== "undefined" && MediaSource.isTypeSupported(MP3) ? streamedOutput(audio) : wholeFileOutput(audio);
  };
}

function settle(): { promise: Promise<void>; resolve: () => void } {
  let resolve!: () => void;
  const promise = new Promise<void>((r) => (resolve = r));
  return { promise, resolve };
}

function playUntilEnded(audio: HTMLAudioElement, done: () => void): void {
  audio.onended = done;
  audio.play().catch((error) => {
    // Refused autoplay or a source taken over by the next segment: nothing will end it later.
    console.log("[TTS] playback did not start", error);
    done();
  });
}

function streamedOutput(audio: HTMLAudioElement): AudioOutput {
  const source = new MediaSource();
  const url = URL.createObjectURL(source);
  const opened = settle();
  const ended = settle();
  const pending: Uint8Array[] = [];
  let buffer: SourceBuffer | undefined;
  let ending = false;
  let received = 0;
  let stopped = false;

  const finish = () => {
    URL.revokeObjectURL(url);
    ended.resolve();
  };
  const feed = () => {
    if (!buffer || buffer.updating || stopped) return;
    const next = pending.shift();
    if (next) {
      buffer.appendBuffer(next as BufferSource);
    } else if (ending && source.readyState === "open") {
      source.endOfStream();
      if (received === 0) finish();
    }
  };
  source.addEventListener("sourceopen", () => {
    buffer = source.addSourceBuffer(MP3);
    buffer.addEventListener("updateend", feed);
    playUntilEnded(audio, finish);
    opened.resolve();
    feed();
  });
  audio.src = url;

  return {
    ready: opened.promise,
    ended: ended.promise,
    append(bytes) {
      received += bytes.length;
      pending.push(bytes);
      feed();
    },
    end() {
      ending = true;
      feed();
    },
    stop() {
      stopped = true;
      audio.pause();
      finish();
    },
  };
}

function wholeFileOutput(audio: HTMLAudioElement): AudioOutput {
  const ended = settle();
  const chunks: Uint8Array[] = [];
  let url: string | undefined;
  const finish = () => {
    if (url) URL.revokeObjectURL(url);
    ended.resolve();
  };
  return {
    ready: Promise.resolve(),
    ended: ended.promise,
    append: (bytes) => void chunks.push(bytes),
    end() {
      if (chunks.length === 0) return finish();
      url = URL.createObjectURL(new Blob(chunks as BlobPart[], { type: MP3 }));
      audio.src = url;
      playUntilEnded(audio, finish);
    },
    stop() {
      audio.pause();
      finish();
    },
  };
}
