const MEASURE_ID = "__measure";
const SINGLE_MEASURE_ID = "__single_measure";

function measureElement(id: string, init?: (element: HTMLDivElement) => void): HTMLDivElement {
  const existing = document.getElementById(id);
  if (existing instanceof HTMLDivElement) return existing;
  const element = document.createElement("div");
  element.id = id;
  element.setAttribute("aria-hidden", "true");
  Object.assign(element.style, {
    position: "absolute",
    top: "-9999px",
    left: "-9999px",
    visibility: "hidden",
    fontSize: "14px",
    wordBreak: "break-word",
    whiteSpace: "pre-wrap",
  });
  init?.(element);
  document.body.appendChild(element);
  return element;
}

/**
 * How many text rows a text area needs for its current text: the text is laid
 * out in a hidden copy of the area's inner width and font size, and its height
 * is divided by the height of one line.
 */
export function autoGrowTextareaRows(textarea: HTMLTextAreaElement): number {
  const measure = measureElement(MEASURE_ID);
  const singleLine = measureElement(SINGLE_MEASURE_ID, (element) => (element.innerText = "TEXT_FOR_MEASURE"));

  const style = getComputedStyle(textarea);
  const horizontalPadding = parseFloat(style.paddingLeft) + parseFloat(style.paddingRight);
  // Both copies use the area's own font size, so the ratio stays right for any size.
  measure.style.fontSize = singleLine.style.fontSize = style.fontSize || "14px";
  measure.style.width = `${textarea.clientWidth - horizontalPadding}px`;

  const text = textarea.value;
  measure.innerText = text === "" ? "1" : text;

  const height = parseFloat(getComputedStyle(measure).height);
  const lineHeight = parseFloat(getComputedStyle(singleLine).height);
  if (!(height > 0) || !(lineHeight > 0)) return 1;
  return Math.round(height / lineHeight) + (text.endsWith("\n") ? 1 : 0);
}
