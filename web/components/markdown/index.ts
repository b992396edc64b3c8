// Only the light view is exported here: the renderer behind it is loaded on first use.
export { MarkdownView, LoadingDots, type MarkdownViewProps } from "./markdown-view";
