// The microphone as float samples at the device's rate: the default input's first channel,
// taken in blocks of 4,096 samples and kept in memory until the recording stops.

export interface Recording {
  samples: Float32Array;
  sampleRate: number;
}

export interface Recorder {
  /** Asks for the microphone (the first time) and starts keeping samples. */
  start(): Promise<void>;
  /** Stops keeping samples and gives what was recorded; the microphone stays open. */
  stop(): Recording;
  /** Releases the microphone. */
  destroy(): void;
}

export class MicrophoneUnavailableError extends Error {
  constructor(readonly reason: "refused" | "missing" | "unsupported", cause?: unknown) {
    super(`microphone ${reason}`, { cause });
  }
}

function microphoneError(error: unknown): MicrophoneUnavailableError {
  const name = (error as { name?: string })?.name;
  if (name === "NotAllowedError" || name === "SecurityError") return new MicrophoneUnavailableError("refused", error);
  return new MicrophoneUnavailableError("missing", error);
}

export function createMicrophoneRecorder(): Recorder {
  let stream: MediaStream | undefined;
  let context: AudioContext | undefined;
  let processor: ScriptProcessorNode | undefined;
  let source: MediaStreamAudioSourceNode | undefined;
  let blocks: Float32Array[] = [];
  let recording = false;

  return {
    async start() {
      if (!navigator.mediaDevices?.getUserMedia) throw new MicrophoneUnavailableError("unsupported");
      try {
        stream = await navigator.mediaDevices.getUserMedia({ audio: true });
      } catch (error) {
        throw microphoneError(error);
      }
      context = new AudioContext();
      source = context.createMediaStreamSource(stream);
      // ScriptProcessor is deprecated but the one block-based tap every webview we ship on has.
      processor = context.createScriptProcessor(4096, 1, 1);
      blocks = [];
      recording = true;
      processor.onaudioprocess = (event) => {
        if (recording) blocks.push(new Float32Array(event.inputBuffer.getChannelData(0)));
      };
      source.connect(processor);
      processor.connect(context.destination);
      if (context.state === "suspended") await context.resume().catch(() => undefined);
    },
    stop() {
      recording = false;
      processor?.disconnect();
      source?.disconnect();
      const length = blocks.reduce((sum, block) => sum + block.length, 0);
      const samples = new Float32Array(length);
      let at = 0;
      for (const block of blocks) {
        samples.set(block, at);
        at += block.length;
      }
      blocks = [];
      return { samples, sampleRate: context?.sampleRate ?? 16000 };
    },
    destroy() {
      recording = false;
      processor?.disconnect();
      source?.disconnect();
      stream?.getTracks().forEach((track) => track.stop());
      void context?.close().catch(() => undefined);
      stream = context = processor = source = undefined;
      blocks = [];
    },
  };
}
