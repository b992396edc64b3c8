"use client";

import { useEffect, useRef } from "react";
import { IconButton } from "@/components/ui/button";
import { PageFrame } from "@/components/shell/page-frame";
import Locale from "@/locales";
import { markdownToPlainText } from "@/lib/speech/plain-text";
import type { SpeechSynthesizer } from "@/clients/speech/synthesizer";
import { buildSettings, createSynthesizer } from "@/stores/speech/voice";

// What the test pages speak and strip; test data, not interface text.
const SENTENCES = ["你好，今天天气真热啊,", "你想去哪儿？"];
const GREETING = "你好，欢迎使用语音合成。";
const MARKDOWN_SAMPLE = "# 标题\n\n这是**加粗**和*斜体*的文字，还有[链接](https://example.com)。\n\n```js\nconsole.log(1)\n```\n\n- 列表一\n- 列表二";
const DEMO_VOICE = "xiaobei";

function useSynthesizer(make: () => SpeechSynthesizer) {
  const synthesizer = useRef<SpeechSynthesizer>(undefined);
  useEffect(() => {
    const created = make();
    synthesizer.current = created;
    return () => created.dispose();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  return synthesizer;
}

function logFailure(error: unknown) {
  console.log("[TTS] failed", error);
}

/** Two sentences spoken one after the other, stop, and the plain text of a Markdown sample. */
export function TtsDemo() {
  const synthesizer = useSynthesizer(() => createSynthesizer());
  const speakAll = async () => {
    for (const sentence of SENTENCES) await synthesizer.current?.startTextToSpeech(sentence, DEMO_VOICE);
  };
  return (
    <PageFrame title={Locale.Voice.TtsDemo.Title} data-testid="demo-tts">
      <div className="flex flex-wrap gap-2">
        <IconButton variant="primary" text={Locale.Voice.TtsDemo.Start} onClick={() => void speakAll().catch(logFailure)} />
        <IconButton bordered text={Locale.Voice.TtsDemo.Stop} onClick={() => synthesizer.current?.stopTextToSpeech()} />
        <IconButton bordered text={Locale.Voice.TtsDemo.StripMarkdown} onClick={() => console.log(markdownToPlainText(MARKDOWN_SAMPLE))} />
      </div>
    </PageFrame>
  );
}

/** A visible player fed with a token from the build settings instead of the token service. */
export function TtsBasicDemo() {
  const player = useRef<HTMLAudioElement>(null);
  const synthesizer = useSynthesizer(() => createSynthesizer({ element: player.current ?? undefined, fixedToken: buildSettings.ttsToken }));
  return (
    <PageFrame title={Locale.Voice.TtsDemo.BasicTitle} data-testid="demo-tts-basic">
      <audio ref={player} controls data-testid="tts-player" />
      <div className="flex flex-wrap gap-2">
        <IconButton
          variant="primary"
          text={Locale.Voice.TtsDemo.Start}
          onClick={() => void synthesizer.current?.startTextToSpeech(GREETING, DEMO_VOICE).catch(logFailure)}
        />
        <IconButton bordered text={Locale.Voice.TtsDemo.Stop} onClick={() => synthesizer.current?.stopTextToSpeech()} />
      </div>
    </PageFrame>
  );
}
