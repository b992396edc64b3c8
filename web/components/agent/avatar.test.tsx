// @vitest-environment jsdom
import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { AgentAvatar, nameInitial } from "./avatar";

describe("an agent's picture", () => {
  it("becomes a tile with the name's first character when it cannot be loaded", () => {
    const { rerender } = render(<AgentAvatar avatar="avatars/a1.png" name="心理医生" className="size-16" />);
    fireEvent.error(screen.getByRole("img", { name: "心理医生" }));
    const tile = screen.getByRole("img", { name: "心理医生" });
    expect(tile.tagName).toBe("SPAN");
    expect(tile.textContent).toBe("心");
    expect(tile.classList).toContain("size-16");

    // Another agent's picture in the same place is tried afresh.
    rerender(<AgentAvatar avatar="avatars/b2.png" name="Travel guide" className="size-16" />);
    expect(screen.getByRole("img", { name: "Travel guide" }).tagName).toBe("IMG");
  });

  it.each([
    ["心理医生", "心"],
    ["  travel guide", "t"],
    ["🎨 Painter", "🎨"],
    ["", "?"],
  ])("takes the first character of %j", (name, initial) => {
    expect(nameInitial(name)).toBe(initial);
  });
});
