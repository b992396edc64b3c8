"use client";

import { forwardRef } from "react";

/** A hidden picker of PNG and JPEG pictures; the caller clicks it and receives the file. */
export const PictureInput = forwardRef<HTMLInputElement, { onPick: (file: File) => void }>(function PictureInput({ onPick }, ref) {
  return (
    <input
      ref={ref}
      type="file"
      accept="image/png, image/jpeg"
      hidden
      onChange={(e) => {
        const file = e.target.files?.[0];
        e.target.value = "";
        if (file) onPick(file);
      }}
    />
  );
});
