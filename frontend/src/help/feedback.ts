import { failureText, feedbackNotConfigured, isIpcError, submitFeedback } from "../api/commands";

/** The text that is sent: the user's message without surrounding blanks and line breaks. */
export function feedbackText(message: string): string {
  return message.trim();
}

export function canSendFeedback(message: string, sending: boolean): boolean {
  return !sending && feedbackText(message) !== "";
}

/**
 * How sending a report ended: taken; "unavailable" when this build has no service to send to
 * (the user can copy the text instead); else the failure's text to show above the field.
 */
export type FeedbackOutcome = "sent" | "unavailable" | { failure: string };

export async function sendFeedback(message: string): Promise<FeedbackOutcome> {
  try {
    await submitFeedback(feedbackText(message));
    return "sent";
  } catch (err) {
    if (isIpcError(err, feedbackNotConfigured)) return "unavailable";
    return { failure: failureText(err, "送信に失敗しました") };
  }
}
