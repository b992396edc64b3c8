// Read-aloud of a reply while it streams: the reply so far is reduced to plain text, cut into
// segments, and the segments are spoken one at a time, in order, each after the previous one
// has finished playing. Sending a new message resets the queue.
import { markdownToPlainText } from "@/lib/speech/plain-text";
import { segmentsAtFinish, segmentsWhileStreaming } from "@/lib/speech/segments";
import type { ReadingLanguage } from "@/lib/speech/tex-words";
import { readingLanguage } from "@/lib/speech/voices";
import { DEFAULT_VOICE } from "@/clients/speech/synthesizer";

export interface Speaker {
  startTextToSpeech(text: string, voice?: string): Promise<void>;
}

export class ReadingQueue {
  private segments: string[] = [];
  private offset = 0;
  private speaking = false;
  // A reply whose segment could not be started is not read further.
  private halted = false;
  private generation = 0;

  constructor(
    private readonly speaker: Speaker,
    private readonly toPlainText: (markdown: string, language: ReadingLanguage) => string = markdownToPlainText,
  ) {}

  /** A new reply: drops segments not yet started; the next one to start cuts off one still playing. */
  initQueue(): void {
    this.generation++;
    this.segments = [];
    this.offset = 0;
    this.speaking = false;
    this.halted = false;
  }

  /** `text` is the whole reply so far, as Markdown. */
  updateQueue(text: string, voice: string = DEFAULT_VOICE): void {
    const { segments, offset } = segmentsWhileStreaming(this.toPlainText(text, readingLanguage(voice)), this.offset);
    this.enqueue(segments, offset, voice);
  }

  /** `text` is the complete reply, as Markdown. */
  finishQueue(text: string, voice: string = DEFAULT_VOICE): void {
    const { segments, offset } = segmentsAtFinish(this.toPlainText(text, readingLanguage(voice)), this.offset);
    this.enqueue(segments, offset, voice);
  }

  private enqueue(segments: string[], offset: number, voice: string): void {
    this.offset = offset;
    if (segments.length === 0) return;
    this.segments.push(...segments);
    this.speakNext(voice);
  }

  private speakNext(voice: string): void {
    if (this.speaking || this.halted || this.segments.length === 0) return;
    const generation = this.generation;
    const segment = this.segments.shift()!;
    this.speaking = true;
    this.speaker.startTextToSpeech(segment, voice).then(
      () => {
        if (generation !== this.generation) return;
        this.speaking = false;
        this.speakNext(voice);
      },
      (error) => {
        console.log("[TTS] segment could not be spoken", error);
        if (generation !== this.generation) return;
        this.speaking = false;
        this.halted = true;
      },
    );
  }
}
