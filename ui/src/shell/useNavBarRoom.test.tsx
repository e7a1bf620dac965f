// @vitest-environment jsdom
import { cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { useNavBarRoom } from "./useNavBarRoom";

afterEach(cleanup);

function Shell({ navHeight }: { navHeight: number }) {
  useNavBarRoom(navHeight);
  return null;
}

const navHeight = () => document.documentElement.style.getPropertyValue("--nav-height");

describe("useNavBarRoom", () => {
  it("publishes the bar's height while the shell is up, following its changes", () => {
    const view = render(<Shell navHeight={56} />);
    expect(navHeight()).toBe("56px");
    view.rerender(<Shell navHeight={72} />);
    expect(navHeight()).toBe("72px");
    view.unmount();
    expect(navHeight()).toBe("");
  });
});
