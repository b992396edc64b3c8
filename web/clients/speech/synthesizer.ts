// Read-aloud of one text at a time: a fresh token and connection per text, the MP3 the gateway
// makes played while it arrives. A new text takes the output over and cuts the previous one off.
import { uuid32 } from "@/lib/uuid32";
import { mediaElementOutputs, type AudioOutput, type AudioOutputFactory } from "./audio-output";
import {
  STATUS_SUCCESS,
  browserWebSocket,
  fetchSpeechToken,
  gatewayUrlWithToken,
  readEvent,
  synthesisStart,
  synthesisStop,
  type SpeechSettings,
  type WebSocketFactory,
} from "./protocol";

export const DEFAULT_VOICE = "xiaoyun";

export interface SynthesizerOptions {
  settings: SpeechSettings;
  createOutput?: AudioOutputFactory;
  openSocket?: WebSocketFactory;
  fetchToken?: () => Promise<string>;
  log?: (...parts: unknown[]) => void;
}

export class SpeechSynthesizer {
  private socket?: WebSocket;
  private taskId?: string;
  private running = false;
  private calls = 0;
  private output?: AudioOutput;
  private createOutput?: AudioOutputFactory;
  private readonly log: (...parts: unknown[]) => void;
  private readonly fetchToken: () => Promise<string>;

  constructor(private readonly options: SynthesizerOptions) {
    this.log = options.log ?? ((...parts) => console.log("[TTS]", ...parts));
    this.fetchToken = options.fetchToken ?? (() => fetchSpeechToken(options.settings.chatBaseUrl));
  }

  /** Speaks the text; resolves when its playback has ended or was cut off. Rejects when it cannot start. */
  async startTextToSpeech(text: string, voice: string = DEFAULT_VOICE): Promise<void> {
    this.createOutput ??= this.options.createOutput ?? mediaElementOutputs();
    const call = ++this.calls;
    const token = await this.fetchToken();
    // A newer text (or the screen going away) took over while the token came.
    if (call !== this.calls) return;
    this.output?.stop();
    this.socket?.close();
    const output = this.createOutput();
    this.output = output;
    await output.ready;
    if (this.output !== output) return;

    const socket = (this.options.openSocket ?? browserWebSocket)(gatewayUrlWithToken(this.options.settings.gatewayUrl, token));
    socket.binaryType = "arraybuffer";
    this.socket = socket;
    this.running = false;
    socket.onopen = () => {
      this.taskId = uuid32();
      socket.send(JSON.stringify(synthesisStart(this.options.settings.appKey, this.taskId, voice, text)));
    };
    socket.onmessage = (message) => {
      if (typeof message.data !== "string") {
        output.append(new Uint8Array(message.data as ArrayBuffer));
        return;
      }
      this.log(message.data);
      const event = readEvent(message.data);
      if (!event || event.status !== STATUS_SUCCESS || this.socket !== socket) return;
      if (event.name === "SynthesisStarted") this.running = true;
      if (event.name === "SynthesisCompleted") {
        this.running = false;
        socket.close();
      }
    };
    const ended = () => {
      if (this.socket === socket) this.running = false;
      output.end();
    };
    socket.onerror = ended;
    socket.onclose = ended;
    return output.ended;
  }

  /** Asks the gateway to stop the running synthesis; what has arrived still plays. */
  stopTextToSpeech(): void {
    if (this.socket && this.running && this.taskId) {
      this.socket.send(JSON.stringify(synthesisStop(this.options.settings.appKey, this.taskId)));
    } else {
      this.log("Synthesis was closed or has not started");
    }
  }

  /** Cuts off playback and closes the connection; for when the screen goes away. */
  dispose(): void {
    this.calls++;
    this.output?.stop();
    this.socket?.close();
    this.socket = undefined;
    this.running = false;
  }
}
