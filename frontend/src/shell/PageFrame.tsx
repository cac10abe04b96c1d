import { useContext, useLayoutEffect, useRef, type ReactNode } from "react";
import { HelpMenuSlot } from "./helpMenuSlot";
import { useNavigate, type ScreenState } from "./navigation";

export interface PageFrameProps {
  title: string;
  backTo?: ScreenState;
  /** The back link's action where it leads to no screen state (a help page returns to the screen below). */
  onBack?: () => void;
  /** Moves the focus to the title when the frame is shown, so that a screen reader reads where the user is. */
  focusTitle?: boolean;
  actions?: ReactNode;
  children: ReactNode;
}

/** The frame of every screen: a sticky header above a centred content column. */
export function PageFrame({ title, backTo, onBack, focusTitle = false, actions, children }: PageFrameProps) {
  const navigate = useNavigate();
  const HelpMenu = useContext(HelpMenuSlot);
  const heading = useRef<HTMLHeadingElement>(null);
  useLayoutEffect(() => {
    if (focusTitle) heading.current?.focus();
  }, [focusTitle]);
  const back = onBack ?? (backTo ? () => navigate(backTo) : undefined);
  return (
    <div className="min-h-screen bg-gray-100">
      <header className="sticky top-0 z-30 border-b border-gray-200 bg-white">
        <div className="flex h-12 items-center gap-4 px-6">
          {back && (
            <button
              type="button"
              onClick={back}
              className="shrink-0 text-sm whitespace-nowrap text-gray-600 hover:text-gray-900"
            >
              ← 戻る
            </button>
          )}
          <h1
            ref={heading}
            tabIndex={focusTitle ? -1 : undefined}
            className="min-w-0 flex-1 truncate text-sm font-semibold text-gray-800 outline-none"
          >
            {title}
          </h1>
          {actions && <div className="flex shrink-0 items-center gap-2">{actions}</div>}
          {HelpMenu && <HelpMenu />}
        </div>
      </header>
      <main className="mx-auto flex max-w-5xl flex-col gap-5 p-6">{children}</main>
    </div>
  );
}
