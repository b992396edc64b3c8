// @vitest-environment jsdom
import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { RegistrationFooter } from "./registration-footer";

function resizeTo(width: number) {
  act(() => {
    window.innerWidth = width;
    window.dispatchEvent(new Event("resize"));
  });
}

afterEach(cleanup);

describe("the registration footer", () => {
  it("shows the number on a narrow window, opening the registry in a new window", () => {
    resizeTo(600);
    render(<RegistrationFooter number="京ICP备00000000号" url="https://registry.example/lookup" />);
    const link = screen.getByRole("link", { name: "京ICP备00000000号" });
    expect(link.getAttribute("href")).toBe("https://registry.example/lookup");
    expect(link.getAttribute("target")).toBe("_blank");
    expect(link.getAttribute("rel")).toContain("noopener");
  });

  it.each([
    ["a wide window", 601, "京ICP备00000000号"],
    ["a build without a number", 400, ""],
  ])("shows nothing on %s", (_case, width, number) => {
    resizeTo(width);
    render(<RegistrationFooter number={number} url="https://registry.example/lookup" />);
    expect(screen.queryByRole("link")).toBeNull();
  });

  it("follows the window when it narrows", () => {
    resizeTo(1024);
    render(<RegistrationFooter number="京ICP备00000000号" url="" />);
    expect(screen.queryByRole("link")).toBeNull();
    resizeTo(500);
    expect(screen.getByText("京ICP备00000000号")).toBeTruthy();
  });
});
