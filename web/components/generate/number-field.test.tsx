// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { NumberField } from "./number-field";

afterEach(cleanup);

/** The field under a parent that keeps the value, as the settings dialog does with the store. */
function Host({ initial }: { initial: number | undefined }) {
  const [value, setValue] = useState(initial);
  return (
    <>
      <NumberField label="cfg" icon={null} value={value} min={1} max={30} step={0.1} placeholder="Auto" onChange={setValue} />
      <output data-testid="value">{value === undefined ? "unset" : String(value)}</output>
    </>
  );
}

describe("number field", () => {
  it.each([
    { typed: "", expected: "unset" },
    { typed: "12.34", expected: "12.3" },
    { typed: "0", expected: "7" },
  ])("typing $typed over 7 leaves the value $expected", ({ typed, expected }) => {
    render(<Host initial={7} />);
    const box = screen.getByLabelText("cfg");
    fireEvent.change(box, { target: { value: typed } });
    fireEvent.blur(box);
    expect(screen.getByTestId("value").textContent).toBe(expected);
  });

  it("an emptied field shows its placeholder after leaving it", () => {
    render(<Host initial={7} />);
    const box = screen.getByLabelText("cfg") as HTMLInputElement;
    fireEvent.change(box, { target: { value: "" } });
    fireEvent.blur(box);
    expect(box.value).toBe("");
    expect(box.placeholder).toBe("Auto");
  });

  it("a value past the bounds is clamped when the field is left", () => {
    render(<Host initial={7} />);
    const box = screen.getByLabelText("cfg") as HTMLInputElement;
    fireEvent.change(box, { target: { value: "99" } });
    fireEvent.blur(box);
    expect(screen.getByTestId("value").textContent).toBe("30");
    expect(box.value).toBe("30");
  });
});
