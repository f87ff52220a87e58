package com.zoven.standin;

import java.util.ArrayList;
import java.util.List;

/** What DriverStation received, kept for tests. */
public final class Reports {
  private Reports() {}

  /** One report. */
  public static final class Report {
    /** True for an error, false for a warning. */
    public final boolean error;
    /** The text as given. */
    public final String text;
    /** Whether a stack trace was asked for. */
    public final boolean printTrace;

    Report(boolean error, String text, boolean printTrace) {
      this.error = error;
      this.text = text;
      this.printTrace = printTrace;
    }
  }

  private static final List<Report> s_reports = new ArrayList<>();

  /** Keep a report (called by the DriverStation stand-in). */
  public static synchronized void add(boolean error, String text, boolean printTrace) {
    s_reports.add(new Report(error, text, printTrace));
  }

  /** The kept reports, oldest first. */
  public static synchronized List<Report> get() {
    return new ArrayList<>(s_reports);
  }

  /** The texts of the kept error reports, oldest first. */
  public static synchronized List<String> errorTexts() {
    List<String> texts = new ArrayList<>();
    for (Report report : s_reports) {
      if (report.error) {
        texts.add(report.text);
      }
    }
    return texts;
  }

  /** Forget the kept reports. */
  public static synchronized void clear() {
    s_reports.clear();
  }
}
