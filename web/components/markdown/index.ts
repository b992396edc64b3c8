// Only the light view is exported here: the renderer behind it is loaded on first use.
export { MarkdownView, type MarkdownViewProps } from "./markdown-view";
export { LoadingDots } from "./loading-dots";
