// Push-to-talk recognition: record while held, then send the recording to the gateway as 16 kHz
// PCM frames; every sentence the gateway recognises goes to the consumer. One recogniser lives
// as long as the screen that owns it.
import { uuid32 } from "@/lib/uuid32";
import { audioFrames, pcmBytes, reduceTo16kPcm } from "@/lib/speech/pcm";
import {
  browserWebSocket,
  fetchSpeechToken,
  gatewayUrlWithToken,
  readEvent,
  transcriptionStart,
  type SpeechSettings,
  type WebSocketFactory,
} from "./protocol";
import { createMicrophoneRecorder, type Recorder } from "./recorder";

export interface RecognizerOptions {
  settings: SpeechSettings;
  onSentence: (text: string) => void;
  createRecorder?: () => Recorder;
  openSocket?: WebSocketFactory;
  fetchToken?: () => Promise<string>;
  log?: (...parts: unknown[]) => void;
}

const OPEN = 1;

export class SpeechRecognizer {
  private recorder?: Recorder;
  private socket?: WebSocket;
  private taskId?: string;
  private readonly log: (...parts: unknown[]) => void;
  private readonly fetchToken: () => Promise<string>;

  constructor(private readonly options: RecognizerOptions) {
    this.log = options.log ?? ((...parts) => console.log("[ASR]", ...parts));
    this.fetchToken = options.fetchToken ?? (() => fetchSpeechToken(options.settings.chatBaseUrl));
  }

  /**
   * Starts recording and opens a new connection. Rejects (after logging) when the microphone
   * cannot be had; a token that cannot be fetched keeps the earlier connection and resolves.
   */
  async startSpeechRecognition(): Promise<void> {
    this.recorder?.destroy();
    const recorder = (this.options.createRecorder ?? createMicrophoneRecorder)();
    this.recorder = recorder;
    try {
      await recorder.start();
    } catch (error) {
      this.log("microphone unavailable", error);
      recorder.destroy();
      if (this.recorder === recorder) this.recorder = undefined;
      throw error;
    }
    let token: string;
    try {
      token = await this.fetchToken();
    } catch (error) {
      this.log("token unavailable", error);
      return;
    }
    this.socket?.close();
    const socket = (this.options.openSocket ?? browserWebSocket)(gatewayUrlWithToken(this.options.settings.gatewayUrl, token));
    socket.binaryType = "arraybuffer";
    this.socket = socket;
    socket.onopen = () => {
      this.taskId = uuid32();
      socket.send(JSON.stringify(transcriptionStart(this.options.settings.appKey, this.taskId)));
    };
    socket.onmessage = (message) => this.onMessage(message.data);
    socket.onerror = (error) => this.log("连接建立失败", error);
    socket.onclose = (event) => this.log("断开连接", event.code, event.reason);
  }

  /** Ends the recording and sends it, frame by frame; frames without an open connection are dropped. */
  stopSpeechRecognition(): void {
    if (!this.recorder) return;
    const { samples, sampleRate } = this.recorder.stop();
    for (const frame of audioFrames(pcmBytes(reduceTo16kPcm(samples, sampleRate)))) {
      if (this.socket?.readyState === OPEN) this.socket.send(frame);
      else this.log("websocket未连接");
    }
  }

  /** Releases the microphone and closes the connection; for when the screen goes away. */
  dispose(): void {
    this.recorder?.destroy();
    this.recorder = undefined;
    this.socket?.close();
    this.socket = undefined;
  }

  private onMessage(data: unknown): void {
    if (typeof data !== "string") return;
    const event = readEvent(data);
    if (!event) return;
    switch (event.name) {
      case "SentenceEnd":
        this.options.onSentence(event.result ?? "");
        break;
      case "TranscriptionStarted":
      case "SentenceBegin":
      case "TranscriptionCompleted":
        this.log(event.name);
        break;
      case "TranscriptionResultChanged":
        this.log(event.name, event.result);
        break;
      case "TaskFailed":
        this.log(event.name, event.statusText);
        break;
    }
  }
}
