// @vitest-environment jsdom
import { cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import type { ShareComment } from "@/clients/share";
import { Commenter } from "./commenter";

afterEach(cleanup);

const comment = (user: ShareComment["user"]): ShareComment => ({ id: "c1", position: 1, content: "hi", createdAt: new Date().toISOString(), user });

describe("a commenter on a comment card", () => {
  it.each([
    { name: "the service's name equal to the user name shows once", user: { image: null, name: "ada", username: "ada" }, texts: 1, picture: "/Q.png" },
    { name: "a name of its own shows beside the user name", user: { image: null, name: "Ada L.", username: "ada" }, texts: 2, picture: "/Q.png" },
    { name: "the account's picture shows when the service has one", user: { image: "https://pics.test/ada.png", name: "ada", username: "ada" }, texts: 1, picture: "https://pics.test/ada.png" },
    { name: "a picture address that is not a web address falls back", user: { image: "javascript:alert(1)", name: "ada", username: "ada" }, texts: 1, picture: "/Q.png" },
  ])("$name", ({ user, texts, picture }) => {
    render(<Commenter comment={comment(user)} size={28} />);
    const line = screen.getByTestId("commenter-line");
    expect(line.textContent!.match(/ada/gi)).toHaveLength(texts);
    expect(line.querySelector("img")!.getAttribute("src")).toBe(picture);
  });
});
