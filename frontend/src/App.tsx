import { useCallback, useEffect, useLayoutEffect, useRef, useState, type ComponentType } from "react";
import { findActiveRun } from "./api/runEvents";
import { HelpMenu } from "./help/HelpMenu";
import { HelpScreen } from "./screens/HelpScreen";
import { HistoryScreen } from "./screens/HistoryScreen";
import { HomeScreen } from "./screens/HomeScreen";
import { ProfileEditScreen } from "./screens/ProfileEditScreen";
import { ProfileListScreen } from "./screens/ProfileListScreen";
import { ResultScreen } from "./screens/ResultScreen";
import { RunningScreen } from "./screens/RunningScreen";
import { ShowHelpContext, type HelpPageName } from "./shell/helpPages";
import { HelpMenuSlot } from "./shell/helpMenuSlot";
import { NavigationContext, type ScreenState } from "./shell/navigation";
import { restoreFocus } from "./ui/focus";

function Screen({ state }: { state: ScreenState }) {
  switch (state.name) {
    case "home":
      return <HomeScreen />;
    case "profile-list":
      return <ProfileListScreen />;
    case "profile-edit":
      return <ProfileEditScreen profileId={state.profileId} cancelTo={state.cancelTo ?? "profile-list"} />;
    case "running":
      return <RunningScreen runId={state.runId} profileId={state.profileId} resumed={state.resumed} />;
    case "result":
      return <ResultScreen {...state} />;
    case "history":
      return <HistoryScreen />;
  }
}

export interface AppProps {
  initialScreen?: ScreenState;
  /** The menu at the end of every header; null leaves the headers without one. */
  helpMenu?: ComponentType | null;
}

/**
 * The root: holds the one navigation value and shows the screen it names, created afresh on
 * every move. A help page is shown over the screen, which stays alive but hidden beneath it
 * (a run goes on, a form keeps its entries); going back restores its scroll position and focus.
 * Started on the home screen, it asks for a run under way (the page was loaded again during
 * a run) and returns to that run's running screen, unless the user has moved on meanwhile.
 */
export function App({ initialScreen = { name: "home" }, helpMenu = HelpMenu }: AppProps) {
  const [current, setCurrent] = useState<{ state: ScreenState; visit: number }>({ state: initialScreen, visit: 0 });
  const [help, setHelp] = useState<HelpPageName | null>(null);
  const below = useRef<{ focus: Element | null; scrollY: number } | null>(null);

  const navigate = useCallback((state: ScreenState) => {
    setCurrent((previous) => ({ state, visit: previous.visit + 1 }));
  }, []);

  const startsAtHome = initialScreen.name === "home";
  useEffect(() => {
    if (!startsAtHome) return;
    let asked = true;
    findActiveRun().then(
      (active) => {
        if (!active || !asked) return;
        const running: ScreenState = {
          name: "running",
          runId: active.run_id,
          profileId: active.profile_id,
          resumed: active,
        };
        setCurrent((previous) => (previous.visit === 0 ? { state: running, visit: 1 } : previous));
      },
      () => {},
    );
    return () => {
      asked = false;
    };
  }, [startsAtHome]);

  const showHelp = useCallback((page: HelpPageName) => {
    below.current ??= { focus: document.activeElement, scrollY: window.scrollY };
    setHelp(page);
  }, []);

  useLayoutEffect(() => {
    if (help !== null || !below.current) return;
    const { focus, scrollY } = below.current;
    below.current = null;
    window.scrollTo(0, scrollY);
    restoreFocus(focus);
  }, [help]);

  return (
    <NavigationContext.Provider value={navigate}>
      <ShowHelpContext.Provider value={showHelp}>
        <HelpMenuSlot.Provider value={helpMenu}>
          <div hidden={help !== null}>
            <Screen key={current.visit} state={current.state} />
          </div>
          {help !== null && <HelpScreen key={help} page={help} onBack={() => setHelp(null)} />}
        </HelpMenuSlot.Provider>
      </ShowHelpContext.Provider>
    </NavigationContext.Provider>
  );
}
