import { describe, expect, test } from "vitest";
import { ReadingQueue, type Speaker } from "./reading-queue";

// A speaker whose playback ends when the test says so, recording what it was asked to say.
class FakeSpeaker implements Speaker {
  spoken: { text: string; voice?: string }[] = [];
  private endings: (() => void)[] = [];
  private failures: ((error: Error) => void)[] = [];
  failNext = false;

  startTextToSpeech(text: string, voice?: string): Promise<void> {
    if (this.failNext) {
      this.failNext = false;
      return Promise.reject(new Error("no token"));
    }
    this.spoken.push({ text, voice });
    return new Promise((resolve, reject) => {
      this.endings.push(resolve);
      this.failures.push(reject);
    });
  }

  /** Ends the playback of the oldest segment still playing. */
  async endPlayback(): Promise<void> {
    this.failures.shift();
    this.endings.shift()?.();
    await Promise.resolve();
    await Promise.resolve();
  }
}

const letters = (length: number) => Array.from({ length }, (_, k) => String.fromCharCode(97 + (k % 26))).join("");

/** Streams `reply` into the queue piece by piece as the send flow does, then finishes it. */
async function readStreamed(reply: string, step: number, speaker: FakeSpeaker, queue: ReadingQueue, voice?: string) {
  queue.initQueue();
  for (let end = step; end < reply.length; end += step) queue.updateQueue(reply.slice(0, end), voice);
  queue.finishQueue(reply, voice);
  while (speaker.spoken.length < 10) {
    const before = speaker.spoken.length;
    await speaker.endPlayback();
    if (speaker.spoken.length === before) break;
  }
  return speaker.spoken.map((s) => s.text);
}

const identity = (text: string) => text;

describe("reading a reply aloud", () => {
  test.each([
    { what: "a 700-character reply without newlines", reply: letters(700), step: 7, cuts: [[0, 280], [280, 560], [560, 700]] },
    { what: "a 250-character reply, spoken once complete", reply: letters(250), step: 10, cuts: [[0, 250]] },
    {
      what: "newlines at 150 and 250 within the first 300 characters",
      reply: letters(150) + "\n" + letters(99) + "\n" + letters(149),
      step: 5,
      cuts: [[0, 250], [250, 400]],
    },
    { what: "a 700-character reply that arrives complete at once", reply: letters(700), step: 10_000, cuts: [[0, 280], [280, 560], [560, 700]] },
  ])("$what is spoken as $cuts", async ({ reply, step, cuts }) => {
    const speaker = new FakeSpeaker();
    const spoken = await readStreamed(reply, step, speaker, new ReadingQueue(speaker, identity));
    expect(spoken).toEqual(cuts.map(([from, to]) => reply.slice(from, to)));
  });

  test("one segment at a time: the next starts only after the previous has played", async () => {
    const speaker = new FakeSpeaker();
    const queue = new ReadingQueue(speaker, identity);
    queue.initQueue();
    queue.finishQueue(letters(700), "xiaobei");
    expect(speaker.spoken).toHaveLength(1);
    await speaker.endPlayback();
    expect(speaker.spoken).toHaveLength(2);
    expect(speaker.spoken.every((s) => s.voice === "xiaobei")).toBe(true);
  });

  test("reads with xiaoyun when no voice is given", async () => {
    const speaker = new FakeSpeaker();
    const queue = new ReadingQueue(speaker, identity);
    queue.initQueue();
    queue.finishQueue("hello");
    expect(speaker.spoken).toEqual([{ text: "hello", voice: "xiaoyun" }]);
  });

  test("a new message drops the unstarted segments of the previous reply and starts its own at once", async () => {
    const speaker = new FakeSpeaker();
    const queue = new ReadingQueue(speaker, identity);
    queue.initQueue();
    queue.finishQueue(letters(700));
    queue.initQueue();
    queue.finishQueue("second reply");
    expect(speaker.spoken.map((s) => s.text)).toEqual([letters(700).slice(0, 280), "second reply"]);
    // The cut-off segment ending later must not start anything of the old reply.
    await speaker.endPlayback();
    await speaker.endPlayback();
    expect(speaker.spoken).toHaveLength(2);
  });

  test("a segment that cannot start stops reading that reply until the next message", async () => {
    const speaker = new FakeSpeaker();
    const queue = new ReadingQueue(speaker, identity);
    speaker.failNext = true;
    queue.initQueue();
    queue.finishQueue(letters(700));
    await Promise.resolve();
    await Promise.resolve();
    expect(speaker.spoken).toHaveLength(0);
    queue.initQueue();
    queue.finishQueue("next");
    expect(speaker.spoken.map((s) => s.text)).toEqual(["next"]);
  });

  test("the reply's Markdown is read as plain text", async () => {
    const speaker = new FakeSpeaker();
    const queue = new ReadingQueue(speaker);
    queue.initQueue();
    queue.finishQueue("# Hi\n\n**bold** text\n\n```\ncode\n```");
    expect(speaker.spoken.map((s) => s.text)).toEqual(["Hi\n\nbold text"]);
  });

  test("formulas are said in the language of the voice", async () => {
    const speaker = new FakeSpeaker();
    const queue = new ReadingQueue(speaker);
    for (const voice of ["harry", "xiaoyun"]) {
      queue.initQueue();
      queue.finishQueue("So $x^2$", voice);
    }
    expect(speaker.spoken).toEqual([
      { text: "So x squared", voice: "harry" },
      { text: "So x的平方", voice: "xiaoyun" },
    ]);
  });
});
