// @vitest-environment jsdom
import { cleanup, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { UpdateState } from "./alertsState";
import { LowBatteryDialog } from "./LowBatteryDialog";
import { SupportPrompt } from "./SupportPrompt";
import { UpdateDialog } from "./UpdateDialog";

afterEach(cleanup);

const offer: UpdateState = {
  versionName: "1.5.0",
  changelog: "Faster connect.\nFewer drops.",
  downloadAddress: "https://updates.example/trovik-1.5.0.flatpak",
  manual: true,
  downloading: false,
  percent: 0,
};

describe("LowBatteryDialog", () => {
  it("says the battery level and answers OK and Don't show again", async () => {
    const onClose = vi.fn();
    const onDontShowAgain = vi.fn();
    render(<LowBatteryDialog battery={18} onClose={onClose} onDontShowAgain={onDontShowAgain} />);
    expect(screen.getByRole("heading", { name: "Low battery" })).toBeTruthy();
    expect(screen.getByText("18%").tagName).toBe("STRONG");
    expect(screen.getByText(/Your Switch is at/).textContent).toBe(
      "Your Switch is at 18% battery remaining.",
    );
    await userEvent.click(screen.getByRole("button", { name: "Don't show again" }));
    await userEvent.click(screen.getByRole("button", { name: "OK" }));
    expect(onDontShowAgain).toHaveBeenCalledTimes(1);
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});

describe("SupportPrompt", () => {
  it("asks with the exact words and reports each answer", async () => {
    const onYes = vi.fn();
    const onNo = vi.fn();
    render(<SupportPrompt onYes={onYes} onNo={onNo} />);
    expect(screen.getByRole("heading", { name: "support tollivar?" })).toBeTruthy();
    expect(
      screen.getByText("This app was made for free by tollivar. Want to show some love?"),
    ).toBeTruthy();
    await userEvent.click(screen.getByRole("button", { name: "no i hate tollivar" }));
    await userEvent.click(screen.getByRole("button", { name: "buy tollivar a dab" }));
    expect(onNo).toHaveBeenCalledTimes(1);
    expect(onYes).toHaveBeenCalledTimes(1);
  });
});

describe("UpdateDialog", () => {
  it("offers a manual update with Download, the notes and the .flatpak note", async () => {
    const onAccept = vi.fn();
    render(<UpdateDialog update={offer} onAccept={onAccept} onLater={vi.fn()} />);
    expect(screen.getByRole("heading", { name: "Update available" })).toBeTruthy();
    expect(screen.getByText(/is ready to install/).textContent).toBe(
      "Version 1.5.0 is ready to install.",
    );
    expect(screen.getByLabelText("Release notes").textContent).toBe(
      "Faster connect.\nFewer drops.",
    );
    expect(
      screen.getByText(
        "Download the new .flatpak and install it the same way as before. Your settings carry over.",
      ),
    ).toBeTruthy();
    await userEvent.click(screen.getByRole("button", { name: "Download" }));
    expect(onAccept).toHaveBeenCalledTimes(1);
  });

  it("locks both buttons and shows the progress while downloading", () => {
    render(
      <UpdateDialog
        update={{ ...offer, manual: false, downloading: true, percent: 37 }}
        onAccept={vi.fn()}
        onLater={vi.fn()}
      />,
    );
    expect(
      (screen.getByRole("button", { name: "Downloading…" }) as HTMLButtonElement).disabled,
    ).toBe(true);
    expect((screen.getByRole("button", { name: "Later" }) as HTMLButtonElement).disabled).toBe(
      true,
    );
    expect(
      screen.getByRole("progressbar", { name: "Download progress" }).getAttribute("aria-valuenow"),
    ).toBe("37");
    expect(screen.getByText("Downloading… 37%")).toBeTruthy();
  });

  it("offers Update again after a failed install", () => {
    render(
      <UpdateDialog update={{ ...offer, manual: false }} onAccept={vi.fn()} onLater={vi.fn()} />,
    );
    expect(screen.getByRole("button", { name: "Update" })).toBeTruthy();
    expect(screen.queryByRole("progressbar")).toBeNull();
    expect(screen.queryByText(/\.flatpak/)).toBeNull();
  });
});
