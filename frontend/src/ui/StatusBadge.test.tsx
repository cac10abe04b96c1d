import { render } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { StatusBadge } from "./StatusBadge";

describe("StatusBadge", () => {
  it.each([
    ["completed", "正常完了", "bg-green-100"],
    ["limit_reached", "上限到達", "bg-yellow-100"],
    ["stopped_blocked", "アクセス拒否で停止", "bg-orange-100"],
    ["stopped_manual", "手動停止", "bg-gray-100"],
    ["error", "エラー停止", "bg-red-100"],
  ])("shows %s as %s", (status, label, colour) => {
    const badge = render(<StatusBadge status={status} />).container.firstElementChild!;
    expect(badge).toHaveTextContent(label);
    expect(badge).toHaveClass(colour);
  });

  it.each(["", "running", "toString", "constructor"])("shows %j as an empty badge without colour", (status) => {
    const badge = render(<StatusBadge status={status} />).container.firstElementChild!;
    expect(badge.textContent).toBe("");
    expect(badge.className).not.toMatch(/bg-/);
  });
});
