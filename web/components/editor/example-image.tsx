"use client";

import { useEffect, useRef, useState } from "react";
import { Upload } from "lucide-react";
import Locale from "@/locales";
import { useEditorStore } from "@/stores/editor";
import { Field, Label } from "./panel-controls";
import { PictureInput } from "./picture-input";

/** The paint-by-example model's example picture, its preview and the run button. */
export function ExampleImage({ busy }: { busy: boolean }) {
  const P = Locale.Inpaint.Panel;
  const file = useEditorStore((s) => s.paintByExampleFile);
  const input = useRef<HTMLInputElement>(null);
  const [url, setUrl] = useState<string | null>(null);
  useEffect(() => {
    if (!file) return setUrl(null);
    const next = URL.createObjectURL(file);
    setUrl(next);
    return () => URL.revokeObjectURL(next);
  }, [file]);
  return (
    <Field>
      <div className="flex items-center justify-between">
        <Label text={P.ExampleImage} tip={P.ExampleImageTip} />
        <button type="button" title={P.UploadExample} aria-label={P.UploadExample} onClick={() => input.current?.click()}>
          <Upload size={16} />
        </button>
      </div>
      <PictureInput ref={input} onPick={(picked) => useEditorStore.getState().updateAppState({ paintByExampleFile: picked })} />
      {url && <img src={url} alt="" className="max-h-[200px] max-w-[200px] self-center object-contain" />}
      <button
        type="button"
        className="w-full rounded-md bg-primary py-1 text-sm text-white disabled:opacity-50"
        disabled={busy || !file}
        onClick={() => void useEditorStore.getState().runInpainting()}
      >
        {Locale.Inpaint.Editor.Paint}
      </button>
    </Field>
  );
}
