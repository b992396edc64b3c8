// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { SliderField } from "./panel-controls";

afterEach(cleanup);

function Host({ initial, decimal }: { initial: number; decimal: boolean }) {
  const [value, setValue] = useState(initial);
  return (
    <>
      <SliderField label="guidance" min={0} max={1500} factor={100} decimal={decimal} value={value} onChange={setValue} />
      <output data-testid="value">{String(value)}</output>
    </>
  );
}

/** Types key by key: each key lands on what the box shows after the previous one was drawn. */
function typeKeys(box: HTMLInputElement, keys: string) {
  for (const key of keys) fireEvent.change(box, { target: { value: box.value + key } });
}

describe("slider field's number box", () => {
  it.each([
    { decimal: true, keys: "7.5", shown: "7.5", value: "7.5" },
    { decimal: true, keys: "0.05", shown: "0.05", value: "0.05" },
    { decimal: false, keys: "1a2", shown: "12", value: "12" },
  ])("typing $keys (decimal $decimal) shows $shown", ({ decimal, keys, shown, value }) => {
    render(<Host initial={0} decimal={decimal} />);
    const box = screen.getByRole("textbox", { name: "guidance" }) as HTMLInputElement;
    fireEvent.focus(box);
    fireEvent.change(box, { target: { value: "" } });
    typeKeys(box, keys);
    expect(box.value).toBe(shown);
    expect(screen.getByTestId("value").textContent).toBe(value);
  });

  it("shows the value again once the field is left, and follows the slider", () => {
    render(<Host initial={7.5} decimal />);
    const box = screen.getByRole("textbox", { name: "guidance" }) as HTMLInputElement;
    fireEvent.focus(box);
    fireEvent.change(box, { target: { value: "8." } });
    expect(box.value).toBe("8.");
    fireEvent.blur(box);
    expect(box.value).toBe("8");
    fireEvent.change(screen.getByRole("slider", { name: "guidance" }), { target: { value: "250" } });
    expect(box.value).toBe("2.5");
  });
});
