// The records of the painting screen. They live in memory only; the screen's store
// owns them and the painting client turns them into server requests.

export interface PaintingPrompt {
  text: string;
  /** Above 0 a positive prompt, below 0 a negative one. */
  weight: number;
  /** The Chinese labels of the tags that produced `text`. */
  tags?: string[];
}

export interface InitialImage {
  src?: string;
  base64?: string;
  mask: false;
  weight: number;
}

export interface Sampler {
  id: string;
  name: string;
}

export interface GenerationInput {
  id: string;
  prompts: PaintingPrompt[];
  /** A checkpoint title, or "" to keep the server's current one. */
  model: string;
  sampler: Sampler;
  width: number;
  height: number;
  steps: number;
  /** 0 asks for a random seed. */
  seed: number;
  /** Unset means 7. */
  cfgScale?: number;
  guidance: boolean;
  /** 0..1: how much of the initial image survives. */
  strength: number;
  mask: null;
  init: InitialImage | null;
  extras: { $IPC: { preset: string } };
}

export interface OutputGroup {
  id: string;
  inputID: string;
  requestedAt?: number;
  completedAt?: number;
  count: number;
  imageIDs: string[];
  exception?: string;
  /** Groups read from the server's history rather than made in this run. */
  fromHistory?: boolean;
}

export interface PaintingImage {
  id: string;
  inputID: string;
  created: number;
  /** An object URL of the picture's PNG bytes. */
  src: string;
  finishReason: 0;
}

export interface StylePreset {
  id: string;
  label: string;
  /** "/presets/<id>.png". */
  preview: string;
}

export interface ModelEntry {
  id: string;
  label: string;
}

export function isGenerating(group: OutputGroup): boolean {
  return (
    group.requestedAt !== undefined &&
    group.completedAt === undefined &&
    group.exception === undefined &&
    group.imageIDs.length < group.count
  );
}
