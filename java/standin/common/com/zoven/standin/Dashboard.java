package com.zoven.standin;

import java.util.HashMap;
import java.util.Map;

/** What a program published to the dashboard, kept for tests. */
public final class Dashboard {
  private Dashboard() {}

  private static final Map<String, Object> s_values = new HashMap<>();

  /** Store a value under key (called by the SmartDashboard stand-in). */
  public static synchronized boolean put(String key, Object value) {
    s_values.put(key, value);
    return true;
  }

  /** The value last published under key, or null. */
  public static synchronized Object get(String key) {
    return s_values.get(key);
  }

  /** Forget every value. */
  public static synchronized void clear() {
    s_values.clear();
  }
}
