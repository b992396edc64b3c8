"use client";

import { useEffect, useRef, useState } from "react";
import { IconButton } from "@/components/ui/button";
import { PageFrame } from "@/components/shell/page-frame";
import Locale from "@/locales";
import type { SpeechRecognizer } from "@/clients/speech/recognizer";
import { createRecognizer } from "@/stores/speech/voice";

/** The recogniser on its own: start and end buttons and the last recognised sentence. */
export function AsrDemo() {
  const [sentence, setSentence] = useState("");
  const recognizer = useRef<SpeechRecognizer>(undefined);
  useEffect(() => {
    const created = createRecognizer(setSentence);
    recognizer.current = created;
    return () => created.dispose();
  }, []);
  return (
    <PageFrame title={Locale.Voice.AsrDemo.Title} data-testid="demo-asr">
      <div className="flex gap-2">
        <IconButton
          variant="primary"
          text={Locale.Voice.AsrDemo.Start}
          onClick={() => void recognizer.current?.startSpeechRecognition().catch(() => undefined)}
        />
        <IconButton bordered text={Locale.Voice.AsrDemo.End} onClick={() => recognizer.current?.stopSpeechRecognition()} />
      </div>
      <p role="status" aria-live="polite" data-testid="asr-result" aria-label={Locale.Voice.AsrDemo.Result}>
        {sentence}
      </p>
    </PageFrame>
  );
}
