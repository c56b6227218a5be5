home-button menu archive homeBtn_SPA.arc for the host's menu library, which reads none of it
